#pragma once
// Folders named by bytes that may be no UTF-8, made for a test and gone with it: a name Qt
// cannot decode goes through no QString.
#include <QByteArray>
#include <QByteArrayList>

#include <unistd.h>

// On leaving the test: back into `back`, and each of `folders` removed (they must be empty).
struct ByteFoldersLeft
{
    QByteArray back;
    QByteArrayList folders;
    ~ByteFoldersLeft()
    {
        ::chdir(back.constData());
        for (const QByteArray &folder : folders)
            ::rmdir(folder.constData());
    }
};
