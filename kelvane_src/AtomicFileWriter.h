// Writes a file so that its previous version survives any failure: the
// bytes go to a new temporary file beside the target, which replaces the
// target only once every write, the flush and the sync have succeeded. Owns
// the temporary file until it is committed or abandoned.
#ifndef KELVANE_ATOMICFILEWRITER_H
#define KELVANE_ATOMICFILEWRITER_H

#include <cstdio>
#include <string>

class AtomicFileWriter {
public:
    // Creates the temporary file: the target's name followed by ".tmp-" and
    // six random letters or digits, a name no file had before.
    explicit AtomicFileWriter(std::string const& parTarget);
    // Abandons the temporary file unless it was committed.
    ~AtomicFileWriter();
    AtomicFileWriter(AtomicFileWriter const&) = delete;
    AtomicFileWriter& operator=(AtomicFileWriter const&) = delete;

    // Where to write; null when the temporary file could not be created.
    FILE* getFile() const { return file; }
    // Checks that every write succeeded, syncs, closes and puts the file in
    // place of the target. On any failure the temporary file is removed, the
    // target is left as it was, and getError says why.
    bool commit();
    std::string const& getError() const { return error; }

    // Empty when no temporary file could be created.
    std::string const& getTemporaryPath() const { return temporaryPath; }

    // Where the random part of the temporary file's name comes from: by
    // default six letters or digits that differ from call to call and from
    // run to run. Tests install a source whose names they know, to see that
    // a file already there under such a name is never touched.
    class NameSource {
    public:
        virtual ~NameSource() = default;
        virtual std::string randomPart();

        // parSource is lent and must outlive its use; null puts the default
        // source back.
        static void install(NameSource* parSource);
        static NameSource& current();
    };

private:
    bool fail_(std::string const& parWhat);

    std::string target;
    std::string temporaryPath;
    FILE* file;
    std::string error;
};

#endif
