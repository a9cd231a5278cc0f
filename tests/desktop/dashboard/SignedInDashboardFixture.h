#pragma once
// A dashboard signed in against the fake service on loopback: the resolver holds the fake's addresses
// and a credentials service for one user, the last selected course goes to a temporary cache folder,
// and the delegate records what the dashboard tells the login window.

#include "FakeService.h"
#include "SignedInResolver.h"

#include "dashboard/TWDashboardWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWProgressIndicatorView.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class RecordingDashboardDelegate : public DashboardWindowDelegate {
public:
    void initializationCompleted() override { m_calls.append(QStringLiteral("completed")); }
    void initializationFailed() override { m_calls.append(QStringLiteral("failed")); }
    void onLogout() override { m_calls.append(QStringLiteral("logout")); }
    QStringList m_calls;
};

class SignedInDashboardTest : public FakeServiceTest {
protected:
    static inline const QString kUser = QStringLiteral("0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A");
    static inline const QString kKey = QStringLiteral("7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    static inline const QString kCoursesPath = QStringLiteral("/vantry/v7/account/course/");

    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_signedIn.signIn(service(), kUser, kKey));
    }
    void TearDown() override
    {
        m_controller.reset();
        FakeServiceTest::TearDown();
    }

    // The dashboard as the login window makes it, before it loads anything.
    void create(const std::optional<VantryID> &startPoll = std::nullopt)
    {
        m_controller = startPoll
            ? std::make_unique<TWDashboardWindowController>(*startPoll, &m_delegate, m_resolver)
            : std::make_unique<TWDashboardWindowController>(&m_delegate, m_resolver);
    }
    // Hands the profile over and waits for the first load's report.
    void load()
    {
        auto profile = KeloProfileV2::profile();
        profile->setFirstName(QStringLiteral("Ada"));
        profile->setLastName(QStringLiteral("Lovelace"));
        m_controller->initializeWithProfile(profile);
        ASSERT_TRUE(waitUntil([this] { return !m_delegate.m_calls.isEmpty(); }));
    }
    void signIn()
    {
        create();
        load();
    }
    // Refreshes and waits until the reply has been taken in.
    void refreshAndWait()
    {
        m_controller->refresh();
        ASSERT_TRUE(waitUntil([this] { return m_controller->overlayView()->isHidden(); }));
    }

    SignedInResolver m_signedIn;
    TWDependencyResolver &m_resolver = m_signedIn.resolver();
    RecordingDashboardDelegate m_delegate;
    std::unique_ptr<TWDashboardWindowController> m_controller;
};
