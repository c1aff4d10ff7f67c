// The file-system calls that a safe save depends on, the machine's by
// default. Tests install calls that fail on purpose: a disk can't be made to
// fail on demand, and directory permissions don't stop a root process.
#ifndef KELVANE_FILECALLS_H
#define KELVANE_FILECALLS_H

#include <cstdio>
#include <string>

class FileCalls {
public:
    virtual ~FileCalls() = default;

    // Creates the file for binary writing, only when nothing has its name
    // yet; null, with errno set (EEXIST when the name is taken), on failure.
    virtual FILE* createNew(std::string const& parPath);
    // Pushes everything written so far to the disk.
    virtual bool flushAndSync(FILE* parFile);
    virtual bool close(FILE* parFile);
    // Puts parFrom in place of parTo in one step, replacing parTo.
    virtual bool replace(std::string const& parFrom, std::string const& parTo);
    virtual bool remove(std::string const& parPath);

    // The calls every safe save makes. parCalls is lent and must outlive its
    // use; null puts the machine's calls back.
    static void install(FileCalls* parCalls);
    static FileCalls& current();
};

#endif
