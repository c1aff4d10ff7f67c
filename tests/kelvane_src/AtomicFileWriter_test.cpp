/*
 * Tests AtomicFileWriter, which writes into a temporary file beside the target and replaces the
 * target only on a successful commit. FailingFileCalls records the file steps, can make one of
 * them fail and can report a number of names as taken. KnownNames fixes the random part of the
 * temporary names. The tests check the error text on each failure, that the old target survives
 * it, and that the folder is left with no temporary file.
 */
#include "AtomicFileWriter.h"
#include "FailingFileCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::FailingFileCalls;

// Larger than a stdio buffer, so that a failing write shows while writing.
std::string const newContent(100000, 'n');
// The target's content before each attempt, which every failure must leave in place.
std::string const oldContent = "the last good file";

// The count returned by fwrite is ignored. A failed write surfaces through commit, as the WRITE
// case below checks.
bool writeAll(AtomicFileWriter& writer, std::string const& content)
{
    // A null file means the writer could not create its temporary file.
    if (writer.getFile() == nullptr)
        return false;
    std::fwrite(content.data(), 1, content.size(), writer.getFile());
    return writer.commit();
}

std::set<std::string> folderEntries()
{
    std::set<std::string> names;
    // Only file names are stored, so the sets compare without any folder prefix.
    for (auto const& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

// Hands out the given random parts in turn, the last one again and again;
// installed while the object lives.
class KnownNames : public AtomicFileWriter::NameSource {
public:
    // Installs itself as the writer's name source and uninstalls itself in the destructor. Copies
    // are deleted because a copy would uninstall a second time.
    explicit KnownNames(std::vector<std::string> parts) : parts(std::move(parts)) { install(this); }
    ~KnownNames() override { install(nullptr); }
    KnownNames(KnownNames const&) = delete;
    KnownNames& operator=(KnownNames const&) = delete;

    // With parts File00, Link00 and Free00, the calls return File00, Link00, Free00, then Free00
    // again and again. A single part is returned on every call.
    std::string randomPart() override
    {
        std::string const part = parts[next];
        if (next + 1 < parts.size())
            ++next;
        return part;
    }

private:
    std::vector<std::string> parts;
    std::size_t next = 0;
};

}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyWhenEveryStepSucceeded)
{
    testsupport::TempDir dir;
    {
        // NOTHING makes no step fail but still records each call.
        FailingFileCalls const calls(FailingFileCalls::NOTHING);
        testsupport::writeFile("save.dat", oldContent);
        AtomicFileWriter writer("save.dat");
        ASSERT_TRUE(writeAll(writer, newContent)) << writer.getError();
        EXPECT_EQ(calls.log, "create sync close replace ");
        EXPECT_EQ(testsupport::readFile("save.dat"), newContent);
        EXPECT_EQ(folderEntries(), std::set<std::string>{"save.dat"});
    }
    struct Case {
        FailingFileCalls::Step step;
        char const* because; // %s: the temporary file's name
    } const cases[] = {
        {FailingFileCalls::CREATE, "can't create a temporary file beside 'save.dat': Permission denied"},
        {FailingFileCalls::WRITE, "can't write '%s'"},
        {FailingFileCalls::SYNC, "can't write '%s' to the disk: Input/output error"},
        {FailingFileCalls::REPLACE, "can't replace 'save.dat': Invalid cross-device link"},
    };
    // Each case first restores the old content, so that content is what must remain after the
    // failure.
    for (Case const& c : cases) {
        SCOPED_TRACE(FailingFileCalls::nameOf(c.step));
        testsupport::writeFile("save.dat", oldContent);
        FailingFileCalls const calls(c.step);
        AtomicFileWriter writer("save.dat");
        EXPECT_FALSE(writeAll(writer, newContent));
        std::string because = c.because;
        std::size_t const name = because.find("%s");
        // Only the write and sync messages name the temporary file, whose path is taken from the
        // writer.
        if (name != std::string::npos)
            because.replace(name, 2, writer.getTemporaryPath());
        EXPECT_EQ(writer.getError(), because);
        EXPECT_EQ(testsupport::readFile("save.dat"), oldContent);
        // No failed step leaves its temporary file behind.
        EXPECT_EQ(folderEntries(), std::set<std::string>{"save.dat"});
    }
}

TEST(AtomicFileWriter, TheTemporaryFileIsANewFileBesideTheTarget)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory("saves");
    // A file of the user's with the name the temporary file once had.
    testsupport::writeFile("saves/x.sav.tmp", "mine");
    {
        AtomicFileWriter writer("saves/x.sav");
        ASSERT_NE(writer.getFile(), nullptr) << writer.getError();
        std::string const temporary = writer.getTemporaryPath();
        // The temporary path begins with the target's path. No '/' after "saves/", from position 6
        // on, keeps it in the same folder.
        EXPECT_EQ(temporary.rfind("saves/x.sav", 0), 0u) << temporary;
        EXPECT_EQ(temporary.find('/', 6), std::string::npos) << temporary;
        // symlink_status is used so that a link at the temporary path cannot pass as a regular
        // file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(temporary)));
        ASSERT_TRUE(writeAll(writer, newContent)) << writer.getError();
    }
    EXPECT_EQ(testsupport::readFile("saves/x.sav"), newContent);
    // The user's file that merely looks like a temporary file is left untouched.
    EXPECT_EQ(testsupport::readFile("saves/x.sav.tmp"), "mine");

    // A name taken between the choice and the creation is passed over.
    {
        FailingFileCalls calls(FailingFileCalls::NOTHING);
        // The first three names count as taken, so the writer tries four creates before the usual
        // steps.
        calls.namesTaken = 3;
        AtomicFileWriter writer("saves/x.sav");
        ASSERT_TRUE(writeAll(writer, oldContent)) << writer.getError();
        EXPECT_EQ(calls.log, "create create create create sync close replace ");
    }
    EXPECT_EQ(testsupport::readFile("saves/x.sav"), oldContent);

    // When every name tried is taken, the save fails and keeps the target.
    {
        FailingFileCalls calls(FailingFileCalls::NOTHING);
        // The count is large enough that every name the writer tries is reported as taken.
        calls.namesTaken = 1000000;
        AtomicFileWriter writer("saves/x.sav");
        EXPECT_FALSE(writeAll(writer, newContent));
        EXPECT_EQ(writer.getError(), "can't create a temporary file beside 'saves/x.sav': File exists");
    }
    EXPECT_EQ(testsupport::readFile("saves/x.sav"), oldContent);
    std::set<std::string> left;
    for (auto const& entry : std::filesystem::directory_iterator("saves"))
        left.insert(entry.path().filename().string());
    // Only the target and the user's file remain after the failure.
    EXPECT_EQ(left, (std::set<std::string>{"x.sav", "x.sav.tmp"}));
}

TEST(AtomicFileWriter, AnUncommittedWriterLeavesNoTrace)
{
    testsupport::TempDir dir;
    {
        AtomicFileWriter writer("fresh.dat");
        ASSERT_NE(writer.getFile(), nullptr);
        std::fputs("half", writer.getFile());
        EXPECT_TRUE(std::filesystem::exists(writer.getTemporaryPath()));
    }
    EXPECT_TRUE(folderEntries().empty());
}

TEST(AtomicFileWriter, AFileOrALinkAtANameTriedIsLeftUntouched)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory("elsewhere");
    testsupport::writeFile("elsewhere/letter.txt", "theirs");
    testsupport::writeFile("save.dat", oldContent);
    testsupport::writeFile("save.dat.tmp-File00", "mine");
    // A real file and a symlink sit at the first two names the source will hand out.
    std::filesystem::create_symlink("elsewhere/letter.txt", "save.dat.tmp-Link00");
    auto untouched = [] {
        EXPECT_EQ(testsupport::readFile("save.dat.tmp-File00"), "mine");
        EXPECT_TRUE(std::filesystem::is_symlink("save.dat.tmp-Link00"));
        EXPECT_EQ(std::filesystem::read_symlink("save.dat.tmp-Link00"), "elsewhere/letter.txt");
        EXPECT_EQ(testsupport::readFile("elsewhere/letter.txt"), "theirs");
    };
    std::set<std::string> const theirs = {"elsewhere", "save.dat", "save.dat.tmp-File00", "save.dat.tmp-Link00"};

    {
        // The writer passes over File00 and Link00 and settles on the third name.
        KnownNames const names({"File00", "Link00", "Free00"});
        AtomicFileWriter writer("save.dat");
        EXPECT_EQ(writer.getTemporaryPath(), "save.dat.tmp-Free00");
        ASSERT_TRUE(writeAll(writer, newContent)) << writer.getError();
    }
    EXPECT_EQ(testsupport::readFile("save.dat"), newContent);
    untouched();
    EXPECT_EQ(folderEntries(), theirs);

    // Every name tried taken: the save fails and the target stays.
    for (char const* taken : {"File00", "Link00"}) {
        SCOPED_TRACE(taken);
        testsupport::writeFile("save.dat", oldContent);
        // With a single part, the same taken name comes back on every try.
        KnownNames const names({taken});
        AtomicFileWriter writer("save.dat");
        EXPECT_FALSE(writeAll(writer, newContent));
        EXPECT_EQ(writer.getError(), "can't create a temporary file beside 'save.dat': File exists");
        EXPECT_EQ(testsupport::readFile("save.dat"), oldContent);
        untouched();
        EXPECT_EQ(folderEntries(), theirs);
    }
}
