#pragma once
// The files tests run or read beside them in the source tree (scripts, fake peers, the service), found
// wherever the tree is: one object knows the folder, so that no other object's compile line names it and a
// clone in another folder is served from the same compiler cache.

#include <QString>

#include <string>

// The path of a file or folder given relative to tests/ (for example "service/fake_service.py" or
// "../moviraapi/tools/movira_station.py").
QString testsPath(const QString &relative);
std::string testsPathString(const char *relative);
