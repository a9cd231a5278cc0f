/*
 * Prefixes the compiled-in KELO_TESTS_DIR and a slash, without checking the file exists.
 */
#include "TestsDir.h"

QString testsPath(const QString &relative)
{
    return QStringLiteral(KELO_TESTS_DIR "/") + relative;
}

std::string testsPathString(const char *relative)
{
    return std::string(KELO_TESTS_DIR "/") + relative;
}
