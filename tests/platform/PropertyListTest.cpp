// Property-list files: which files give a dictionary, and the XML a node is written as.
#include "plist/PropertyList.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixture puts given bytes into a file of its own temporary directory and hands the path to
// readDictionary. The tests then check for null or compare the result, written as XML again, with
// what went in.
class PropertyListTest : public ::testing::Test {
protected:
    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("file%1.plist").arg(m_count++));
        // The counter keeps the names apart (file0.plist, file1.plist). The file is closed when
        // this function returns, so its bytes are written out before a caller reads the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(PropertyListTest, OnlyADictionaryIsRead)
{
    EXPECT_EQ(PropertyList::readDictionary(m_dir.filePath("missing.plist")), nullptr);
    EXPECT_EQ(PropertyList::readDictionary(write("")), nullptr);
    EXPECT_EQ(PropertyList::readDictionary(write("no property list")), nullptr);

    PlistPtr list(plist_new_array());
    // The array takes ownership of the string node, so only the array is freed.
    plist_array_append_item(list.get(), plist_new_string("x"));
    EXPECT_EQ(PropertyList::readDictionary(write(PropertyList::toXml(list.get()))), nullptr);
}

TEST_F(PropertyListTest, XmlAndBinaryFilesReadBackTheSameDictionary)
{
    PlistPtr dictionary(plist_new_dict());
    plist_dict_set_item(dictionary.get(), "flag", plist_new_bool(1));
    // A two-byte UTF-8 character and characters that XML must escape.
    plist_dict_set_item(dictionary.get(), "text", plist_new_string("caf\xc3\xa9 <&>"));

    const QByteArray xml = PropertyList::toXml(dictionary.get());
    EXPECT_TRUE(xml.startsWith("<?xml"));
    char *binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(dictionary.get(), &binary, &length);
    // This copies the bytes, so libplist's buffer can be freed right after.
    const QByteArray binaryBytes(binary, qsizetype(length));
    plist_to_bin_free(binary);

    for (const QByteArray &bytes : { xml, binaryBytes }) {
        const PlistPtr read = PropertyList::readDictionary(write(bytes));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(PropertyList::toXml(read.get()), xml);
    }
}

} // namespace
