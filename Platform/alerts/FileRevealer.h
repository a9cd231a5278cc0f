#pragma once
// Shows a file to the user by opening the folder that holds it in the file manager.

#include "CurrentInstance.h"

#include <QString>

class FileRevealer : public CurrentInstance<FileRevealer> {
public:
    virtual ~FileRevealer() = default;
    // false when the folder could not be opened.
    virtual bool revealFile(const QString &filePath) = 0;
    static FileRevealer &realInstance();
};
