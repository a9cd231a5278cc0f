// The rules that keep an unpacked update inside its folder: which entry names and link targets stay in.
// Whole archives are unpacked in the update window's tests, built by the fake service.
#include "update/UpdateArchive.h"

#include <QList>

#include <gtest/gtest.h>

#include <utility>

using namespace Qt::Literals::StringLiterals;

TEST(UpdateArchive, EntryNamesAreMadePlainOrRefused)
{
    const QList<std::pair<QString, QString>> cases {
        { u"KELO Dedezeraz/VantryDesktop"_s, u"KELO Dedezeraz/VantryDesktop"_s },
        { u"./KELO Dedezeraz//lib/"_s, u"KELO Dedezeraz/lib"_s },
        { u"a/./b"_s, u"a/b"_s },
        { u"./"_s, QString() },
        { u"/etc/passwd"_s, QString() },
        { u"../evil"_s, QString() },
        { u"a/../../evil"_s, QString() },
        { u"a/.."_s, QString() },
        { u"a..b/c.."_s, u"a..b/c.."_s },
        { QString(), QString() },
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(UpdateArchive::safeRelativePath(name), expected) << name.toStdString();
}

TEST(UpdateArchive, LinksMustStayInside)
{
    struct Case {
        QString path;
        QString target;
        bool inside;
    };
    const QList<Case> cases {
        { u"app/lib/libkelo.so"_s, u"libkelo.so.2"_s, true },
        { u"app/lib/current"_s, u"../lib"_s, true },
        { u"app/bin"_s, u".."_s, true },
        { u"up"_s, u"."_s, true },
        { u"app/bin"_s, u"../.."_s, false },
        { u"app/lib/x"_s, u"../../../etc"_s, false },
        { u"app/lib/x"_s, u"a/../../../.."_s, false },
        { u"app/x"_s, u"/etc/passwd"_s, false },
        // A part named in the target may itself be a link (made before or after this one): what follows a
        // named part never climbs, however the names would cancel out on paper.
        { u"escape"_s, u"d/d/d/d/d/d/d/d/d/d/../../../../../../../../.."_s, false },
        { u"app/x"_s, u"lib/../y"_s, false },
        { u"app/lib/x"_s, u"../lib/./y"_s, true },
        { u"app/x"_s, QString(), false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateArchive::linkStaysInside(c.path, c.target), c.inside)
            << c.path.toStdString() << " -> " << c.target.toStdString();
}
