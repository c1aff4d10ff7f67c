#include "AtomicFileWriter.h"
#include "FailingFileCalls.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::FailingFileCalls;

// Larger than a stdio buffer, so that a failing write shows while writing.
std::string const newContent(100000, 'n');
std::string const oldContent = "the last good file";

bool writeAll(AtomicFileWriter& writer, std::string const& content)
{
    if (writer.getFile() == nullptr)
        return false;
    std::fwrite(content.data(), 1, content.size(), writer.getFile());
    return writer.commit();
}

}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyWhenEveryStepSucceeded)
{
    testsupport::TempDir dir;
    std::string const temporary = AtomicFileWriter::getTemporaryPath("save.dat");
    {
        FailingFileCalls const calls(FailingFileCalls::NOTHING);
        testsupport::writeFile("save.dat", oldContent);
        AtomicFileWriter writer("save.dat");
        ASSERT_TRUE(writeAll(writer, newContent)) << writer.getError();
        EXPECT_EQ(calls.log, "create sync close replace ");
        EXPECT_EQ(testsupport::readFile("save.dat"), newContent);
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
    struct Case {
        FailingFileCalls::Step step;
        char const* because;
    } const cases[] = {
        {FailingFileCalls::CREATE, "can't create 'save.dat.tmp': Permission denied"},
        {FailingFileCalls::WRITE, "can't write 'save.dat.tmp'"},
        {FailingFileCalls::SYNC, "can't write 'save.dat.tmp' to the disk: Input/output error"},
        {FailingFileCalls::REPLACE, "can't replace 'save.dat': Invalid cross-device link"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(FailingFileCalls::nameOf(c.step));
        testsupport::writeFile("save.dat", oldContent);
        FailingFileCalls const calls(c.step);
        AtomicFileWriter writer("save.dat");
        EXPECT_FALSE(writeAll(writer, newContent));
        EXPECT_EQ(writer.getError(), c.because);
        EXPECT_EQ(testsupport::readFile("save.dat"), oldContent);
        EXPECT_FALSE(std::filesystem::exists(temporary));
    }
}

TEST(AtomicFileWriter, AnUncommittedWriterLeavesNoTrace)
{
    testsupport::TempDir dir;
    {
        AtomicFileWriter writer("fresh.dat");
        ASSERT_NE(writer.getFile(), nullptr);
        std::fputs("half", writer.getFile());
        EXPECT_TRUE(std::filesystem::exists(AtomicFileWriter::getTemporaryPath("fresh.dat")));
    }
    EXPECT_FALSE(std::filesystem::exists("fresh.dat"));
    EXPECT_FALSE(std::filesystem::exists(AtomicFileWriter::getTemporaryPath("fresh.dat")));
}
