#pragma once

// Opening data files named by the user (the evaluation tables, the book).  A
// name may point anywhere, a FIFO or a device included, and opening one of
// those for reading can wait forever for a writer; only regular files are
// opened, and anything else counts as a file that could not be opened.

#include <cstdio>
#include <string>

// True when path names a regular file that can be opened for reading.  The
// test opens without blocking and closes again.
bool isReadableRegularFile(const std::string& path);

// The regular file at path opened for binary reading, or nullptr (missing,
// unreadable or not a regular file).  The caller closes it.
std::FILE* openRegularFile(const std::string& path);
