#include "conversion/records/LinksDbWriter.h"
#include "testkit/LinkRecords.h"

#include "conversion/records/LinksDbSink.h"
#include "platform/SystemFileSystem.h"
#include "testkit/MemoryStream.h"
#include "testkit/RecordLine.h"

#include <gtest/gtest.h>

namespace {

const TLinkRecord Record { "U", "T", "D" };
const TRecordValues Settings { "E", "C", "N", "M" };

struct TFormatCase {
    const char* Name;
    int32_t Number;
    TLinkRecord Record;
    TRecordValues Settings;
    std::string_view Expected;
};

const TFormatCase FormatCases[] = {
    { "FieldsInFormatOrder", 7, Record, Settings, "7|T|U|E|C||D||N|M|0|No|No|0|0|Yes||No\n" },
    { "EmptyValuesLeaveSeparatorsSideBySide", 1, Record, {}, "1|T|U||||D||||0|No|No|0|0|Yes||No\n" },
    { "NegativeNumber", -4, Record, {}, "-4|T|U||||D||||0|No|No|0|0|Yes||No\n" },
    { "LeastNumber", INT32_MIN, Record, {}, "-2147483648|T|U||||D||||0|No|No|0|0|Yes||No\n" },
    { "PipeInTitleEscaped", 1, { "U", "A|B", "D" }, {}, "1|A~~B|U||||D||||0|No|No|0|0|Yes||No\n" },
    { "LineBreaksInSettingsEscaped", 1, Record, { "2001\n02", "C\r\nX", "a|b|", "\r" },
        "1|T|U|2001``02|C``X||D||a~~b~~||0|No|No|0|0|Yes||No\n" },
    { "EscapesMixedInOneValue", 1, { "U", "|\n\r|a\r\n\n|", "D" }, {}, "1|~~``~~a````~~|U||||D||||0|No|No|0|0|Yes||No\n" },
    { "LineBreakInDescriptionEscaped", 1, { "U|", "T", "a\nb|c" }, { "", "", "", "|" },
        "1|T|U~~||||a``b~~c|||~~|0|No|No|0|0|Yes||No\n" },
    { "Cp949BytesUnchanged", 2, { "http://\xB0\xA1/", "\xC7\xD1\xB1\xDB", "\xBC\xB3\xB8\xED" },
        { "2001\xB3\xE2", "", "", "" },
        "2|\xC7\xD1\xB1\xDB|http://\xB0\xA1/|2001\xB3\xE2|||\xBC\xB3\xB8\xED||||0|No|No|0|0|Yes||No\n" },
};

TEST(FormatRecordLine, WritesEighteenFieldsWithTheFormatsEscapes)
{
    for (const TFormatCase& row : FormatCases) {
        SCOPED_TRACE(row.Name);
        std::string line = FormatRecordLine(row.Number, row.Record, row.Settings);
        EXPECT_EQ(line, row.Expected);
        // Eighteen fields need 17 separators. A "|" from a value that went through unescaped would
        // raise the count.
        EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 17);
    }
}

// A memory sink's failures taken as links.db's, as a run takes the file's.
std::unique_ptr<TByteSink> SinkOver(std::string& data, size_t capacity = SIZE_MAX)
{
    return std::make_unique<TLinksDbSink>(std::make_unique<TMemorySink>(data, capacity));
}

TEST(LinksDbWriter, AppendsCrLfLinesAfterWhatIsThere)
{
    std::string db = "1|old|http://o/||||||||0|No|No|0|0|Yes||No\r\n";
    TLinksDbWriter writer { TRecordLineFormat(Settings) };
    writer.Open(SinkOver(db));
    writer.WriteRecord(2, Record);
    writer.WriteRecord(3, Record);
    writer.Close();
    // FormatRecordLine ends its line with a line feed alone; the writer, unless told otherwise,
    // ends each with CR LF.
    EXPECT_EQ(db, "1|old|http://o/||||||||0|No|No|0|0|Yes||No\r\n"
                  "2|T|U|E|C||D||N|M|0|No|No|0|0|Yes||No\r\n"
                  "3|T|U|E|C||D||N|M|0|No|No|0|0|Yes||No\r\n");
}

TEST(LinksDbWriter, WritesTheColumnsOfTheLayoutItIsMadeFor)
{
    // A directory's own columns: the id third, the title twice, a fixed text
    // with a "|" and the run's category, the description in none.
    using enum TRecordValue;
    const TRecordLayout layout({ { Url, {} }, { Title, {} }, { Id, {} }, { {}, "New|ly" }, { Category, {} },
        { Title, {} } });
    std::string db;
    TLinksDbWriter writer(TRecordLineFormat(layout, { "E", "C|x", "N", "M" }), TLineEnd::Lf);
    writer.Open(SinkOver(db));
    writer.WriteRecord(7, TLinkRecord { "http://a/", "T|t", "D" });
    writer.WriteRecord(-8, TLinkRecord { "http://b/", "", "D" });
    writer.Close();
    EXPECT_EQ(db, "http://a/|T~~t|7|New~~ly|C~~x|T~~t\n"
                  "http://b/||-8|New~~ly|C~~x|\n");
}

TEST(LinksDbWriter, TakesALinksOwnCategoryAndDateWhereItHasThem)
{
    // A run's values longer than a link's own, and shorter: the room of a
    // line is the larger of the two.
    std::string db;
    TLinksDbWriter writer(
        TRecordLineFormat(TRecordLayout::Standard(), { "1-Jan-2001", "Run", "N", "M" }, TLinkValues::LinksOwn),
        TLineEnd::Lf);
    writer.Open(SinkOver(db));
    const TLinkRecord a { "http://a/", "T", "D" }, c { "http://c/", "T", "D" };
    const std::string longCategory(100, 'c');
    TLinkText own(a);
    own.Date = "2-Feb-2002";
    own.Category = std::string_view("Computers/Linux|x\n");
    writer.WriteRecord(1, own);
    writer.WriteRecord(2, TLinkRecord { "http://b/", "T", "D" });
    TLinkText longer(c);
    longer.Category = longCategory;
    writer.WriteRecord(3, longer);
    writer.Close();
    EXPECT_EQ(db, "1|T|http://a/|2-Feb-2002|Computers/Linux~~x``||D||N|M|0|No|No|0|0|Yes||No\n"
                  "2|T|http://b/|1-Jan-2001|Run||D||N|M|0|No|No|0|0|Yes||No\n"
                  "3|T|http://c/|1-Jan-2001|" + std::string(100, 'c') + "||D||N|M|0|No|No|0|0|Yes||No\n");
}

TEST(LinksDbWriter, FileEndingInsideALineGetsALineBreakBeforeTheFirstRecord)
{
    std::string db = "1|unfinished";
    TLinksDbWriter writer { TRecordLineFormat(TRecordValues {}) };
    writer.Open(SinkOver(db));
    writer.Close();
    EXPECT_EQ(db, "1|unfinished") << "nothing written, nothing added";

    writer.Open(SinkOver(db));
    writer.WriteRecord(2, Record);
    writer.WriteRecord(3, Record);
    writer.Close();
    EXPECT_EQ(db, "1|unfinished\r\n2|T|U||||D||||0|No|No|0|0|Yes||No\r\n3|T|U||||D||||0|No|No|0|0|Yes||No\r\n");
}

TEST(LinksDbWriter, UnopenedWriterFailsAtFirstRecordAndWritesNothing)
{
    TLinksDbWriter writer { TRecordLineFormat(Settings) };
    writer.Open(LinksDbOpener([](TMissingFile missing, TTurns turns) {
        return SystemFileSystem().OpenToAppend("/nonexistent/quorvane/links.db", missing, turns);
    }));
    try {
        writer.WriteRecord(1, Record);
        FAIL();
    } catch (const ELinkConversionError& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::DbNotOpened);
    }
    writer.Close();
}

TEST(LinksDbWriter, FullDiskLeavesOnlyWholeRecordsAndIsReported)
{
    const std::string line = FormatRecordLine(1, Record, Settings);
    // One byte more than the formatted line, because its line feed is written as CR LF.
    const size_t recordSize = line.size() + 1;
    // The smallest number of records that together exceed the buffer. With a buffer of 100 bytes
    // and records of 39 it would be 100 / 39 + 1 = 3.
    const size_t recordsPerBlock = TLinksDbWriter::BufferSize / recordSize + 1;
    // Room for the first block and a record and a half of the second.
    const size_t capacity = recordsPerBlock * recordSize + recordSize * 3 / 2;

    std::string db;
    TLinksDbWriter writer { TRecordLineFormat(Settings) };
    writer.Open(SinkOver(db, capacity));
    bool failed = false;
    // The bound of three blocks ends the loop even if no write fails, and the check after it then
    // reports that.
    for (size_t n = 0; n < 3 * recordsPerBlock && !failed; ++n) {
        try {
            writer.WriteRecord(1, Record);
        } catch (const ELinkConversionError& failure) {
            EXPECT_EQ(failure.Kind(), TFailureKind::DbWriteFailed);
            failed = true;
        }
    }
    EXPECT_TRUE(failed);
    writer.Close();
    // The first block and one record of the second fit. The half record that also had room must
    // not remain in the file.
    EXPECT_EQ(db.size(), (recordsPerBlock + 1) * recordSize);
    EXPECT_TRUE(db.ends_with("\r\n"));
}

TEST(LinksDbWriter, FailureAtCloseIsReported)
{
    std::string db;
    TLinksDbWriter writer { TRecordLineFormat(Settings) };
    // Ten bytes cannot hold the record. WriteRecord still succeeds because the record only waits
    // in the buffer, so Close is the last chance to report the failure, and no part of the record
    // may stay behind.
    writer.Open(SinkOver(db, 10));
    writer.WriteRecord(1, Record);
    EXPECT_THROW(writer.Close(), ELinkConversionError);
    EXPECT_EQ(db, "");
}

}
