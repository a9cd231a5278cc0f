// Observation by key path: the new and old values, the initial delivery, the not-null rule,
// dotted paths that re-link when a link changes, and handles that outlive either side.

#include "observation/Observation.h"
#include "doubles/FakeGatewayPort.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Settings and Model are small objects with notifying properties, and Model links to a Settings,
// so that the path "settings.points" crosses two objects. The tests register with observe, change
// properties through the setters and compare what a Recorder collected. Changes arrive before the
// setter returns, so the counts are checked right after it. An observation ends with its handle,
// which is why the handles are kept in locals even where nothing reads them again.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double points READ points WRITE setPoints NOTIFY pointsChanged)
public:
    double points() const { return m_points; }
    void setPoints(double points)
    {
        m_points = points;
        Q_EMIT pointsChanged();
    }
Q_SIGNALS:
    void pointsChanged();

private:
    double m_points = 1;
};

class Model : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(Settings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(int quiet READ quiet CONSTANT)
public:
    QString title() const { return m_title; }
    // The signal is sent on each call, even for an equal title, and after the value is stored, so
    // a reader called by it sees the new one. Unlike the other notify signals here, it carries an
    // argument.
    void setTitle(const QString &title)
    {
        m_title = title;
        Q_EMIT titleChanged(title);
    }
    Settings *settings() const { return m_settings; }
    void setSettings(Settings *settings)
    {
        m_settings = settings;
        Q_EMIT settingsChanged();
    }
    // A constant property without a notify signal: it can be read but never announces a change.
    int quiet() const { return 7; }
Q_SIGNALS:
    void titleChanged(const QString &title);
    void settingsChanged();

private:
    QString m_title;
    // The model does not own its settings. The pointer turns null when they are destroyed, which
    // happens before the model goes in tests that declare them after it.
    QPointer<Settings> m_settings;
};

// The callback captures this, so a Recorder must stay where it is and outlive the observations
// using it. The tests declare it before their handles, which are therefore destroyed first.
struct Recorder {
    QList<KeyValueChange> changes;
    KeyValueCallback callback()
    {
        return [this](const KeyValueChange &change) { changes.append(change); };
    }
};

TEST(Observation, DeliversNewValuesAndOldOnesWhenAsked)
{
    Model model;
    model.setTitle("a");
    Recorder plain;
    Recorder withOld;
    Observation first = observe(&model, "title", plain.callback());
    Observation second
        = observe(&model, "title", withOld.callback(), ObservingOption::New | ObservingOption::Old);
    EXPECT_TRUE(plain.changes.isEmpty()) << "nothing at registration without Initial";

    // One setter call gives each observation its own change, and only the one that asked for Old
    // carries "a".
    model.setTitle("b");
    ASSERT_EQ(plain.changes.size(), 1);
    EXPECT_EQ(plain.changes[0].newValue.toString(), "b");
    EXPECT_EQ(plain.changes[0].keyPath, "title");
    EXPECT_EQ(plain.changes[0].object, &model);
    EXPECT_FALSE(plain.changes[0].oldValue.isValid());
    ASSERT_EQ(withOld.changes.size(), 1);
    EXPECT_EQ(withOld.changes[0].oldValue.toString(), "a");
}

TEST(Observation, InitialDeliveryAndTheNotNullRule)
{
    Model model;
    Settings settings;
    Recorder initial;
    Recorder notNull;
    Observation a = observe(&model, "settings.points", initial.callback(), ObservingOption::Initial);
    ASSERT_EQ(initial.changes.size(), 1);
    EXPECT_FALSE(initial.changes[0].hasNewValue()) << "no settings yet: absent";

    Observation b = observe(
        &model, "settings.points", notNull.callback(), ObservingOption::Initial | ObservingOption::NotNull);
    EXPECT_TRUE(notNull.changes.isEmpty());
    // Setting the link makes points readable with its default of 1, so both observations get a
    // change although points itself was never set.
    model.setSettings(&settings);
    ASSERT_EQ(notNull.changes.size(), 1);
    EXPECT_EQ(notNull.changes[0].newValue.toDouble(), 1.0);
    // The value is absent again. NotNull holds this change back, while the other observation gets
    // its third: the initial one, the link set and the link cleared.
    model.setSettings(nullptr);
    EXPECT_EQ(notNull.changes.size(), 1);
    EXPECT_EQ(initial.changes.size(), 3);
}

TEST(Observation, DottedPathFollowsTheCurrentLinkOnly)
{
    Model model;
    Settings oldSettings;
    Settings newSettings;
    model.setSettings(&oldSettings);
    Recorder recorder;
    Observation observation = observe(&model, "settings.points", recorder.callback());

    oldSettings.setPoints(2);
    ASSERT_EQ(recorder.changes.size(), 1);
    EXPECT_EQ(recorder.changes[0].newValue.toDouble(), 2.0);

    // Not linked yet, so this change goes unreported. Replacing the link then reports the 5 that
    // is already there.
    newSettings.setPoints(5);
    model.setSettings(&newSettings);
    ASSERT_EQ(recorder.changes.size(), 2);
    EXPECT_EQ(recorder.changes[1].newValue.toDouble(), 5.0);

    oldSettings.setPoints(3);
    EXPECT_EQ(recorder.changes.size(), 2) << "the replaced link is no longer followed";
    newSettings.setPoints(6);
    EXPECT_EQ(recorder.changes.size(), 3);
}

TEST(Observation, HandleIsSafeTwiceAndAfterEitherSideIsGone)
{
    Recorder recorder;
    auto model = std::make_unique<Model>();
    Observation observation = observe(model.get(), "title", recorder.callback());
    EXPECT_TRUE(observation.isActive());
    // The handle outlives the observed object. It turns inactive by itself, and ending it
    // afterwards, even twice, does nothing.
    model.reset();
    EXPECT_FALSE(observation.isActive());
    observation.unobserve();
    observation.unobserve();

    Model other;
    auto context = std::make_unique<QObject>();
    // The last argument ties the observation to a further object. Both other and the handle are
    // still alive when the title is set, so only the end of the context can have stopped the
    // callback.
    Observation bound = observe(&other, "title", recorder.callback(), ObservingOption::New, context.get());
    context.reset();
    other.setTitle("x");
    EXPECT_TRUE(recorder.changes.isEmpty()) << "the observation ended with its context";

    {
        Observation scoped = observe(&other, "title", recorder.callback());
    }
    other.setTitle("y");
    EXPECT_TRUE(recorder.changes.isEmpty()) << "a handle that goes away ends its observation";
}

TEST(Observation, UnobserveFromInsideTheCallback)
{
    Model model;
    int calls = 0;
    // Declared before it is assigned, so that the callback can capture it by reference and end the
    // observation it is being called from.
    Observation observation;
    observation = observe(&model, "title", [&](const KeyValueChange &) {
        ++calls;
        observation.unobserve();
        observation.unobserve();
    });
    model.setTitle("a");
    model.setTitle("b");
    EXPECT_EQ(calls, 1);
    // Anything left queued by ending the observation inside its callback runs here, while the
    // model and the handle still exist.
    QCoreApplication::processEvents();
}

TEST(Observation, UnknownOrSilentPropertiesAreReported)
{
    Model model;
    Recorder recorder;
    // An unknown name still gives an initial change, with an invalid value, instead of no delivery
    // at all.
    Observation missing = observe(&model, "nothing", recorder.callback(), ObservingOption::Initial);
    ASSERT_EQ(recorder.changes.size(), 1);
    EXPECT_FALSE(recorder.changes[0].newValue.isValid());
    // Without a notify signal there is nothing to follow, yet Initial still reads the value and
    // delivers 7.
    Observation constant = observe(&model, "quiet", recorder.callback(), ObservingOption::Initial);
    ASSERT_EQ(recorder.changes.size(), 2);
    EXPECT_EQ(recorder.changes[1].newValue.toInt(), 7);
}

TEST(Observation, GatewayConnectedFlagIsObservableByItsKey)
{
    FakeGatewayPort port;
    Recorder recorder;
    Observation observation = observe(&port, "IsMoviraGatewayConnected", recorder.callback());
    port.setIsMoviraGatewayConnected(true);
    // Setting true again changes nothing, so three calls make two changes: true, then false.
    port.setIsMoviraGatewayConnected(true);
    port.setIsMoviraGatewayConnected(false);
    ASSERT_EQ(recorder.changes.size(), 2) << "only real changes notify";
    EXPECT_TRUE(recorder.changes[0].newValue.toBool());
    EXPECT_FALSE(recorder.changes[1].newValue.toBool());
}

} // namespace

#include "ObservationTest.moc"
