/*
 * Checks the accessors that pick a RateEntry value and its flag by unit and direction, the
 * document's maximum for a unit, the choice index to unit, and how MeasuredRows keeps a range
 * inside the table. Bytes per second, decimal or binary, share one value and flag per direction.
 * IOPS has its own value and flag.
 */
#include "document/Rates.h"

#include "document/BenchDoc.h"

#include <gtest/gtest.h>

namespace {

// One row with every value different, each flag alone: each unit and
// direction reads its own value and its own flag.
TEST(Rates, EachUnitAndDirectionReadsItsOwnValueAndFlag)
{
    // Distinct values, so reading the wrong field shows.
    RateEntry row;
    row.writebps = 1;
    row.readbps = 2;
    row.writeiops = 3;
    row.readiops = 4;
    struct Case
    {
        RateUnit unit;
        BarDirection direction;
        uint64_t value;
        uint8_t flag;
    };
    const Case cases[] = {
        {UNITS_DECIMAL, BAR_WRITE, 1, RATE_WRITEBPS}, {UNITS_DECIMAL, BAR_READ, 2, RATE_READBPS},
        {UNITS_BINARY, BAR_WRITE, 1, RATE_WRITEBPS},  {UNITS_BINARY, BAR_READ, 2, RATE_READBPS},
        {UNITS_IOPS, BAR_WRITE, 3, RATE_WRITEIOPS},   {UNITS_IOPS, BAR_READ, 4, RATE_READIOPS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.unit) + " " + std::to_string(c.direction));
        EXPECT_EQ(RateOf(row, c.unit, c.direction), c.value);
        // Only the flag matching the unit and direction makes HasRate true.
        for (uint8_t flag : {RATE_WRITEBPS, RATE_READBPS, RATE_WRITEIOPS, RATE_READIOPS}) {
            row.flags = flag;
            EXPECT_EQ(HasRate(row, c.unit, c.direction), flag == c.flag) << int(flag);
        }
    }
    // No flags leaves no rate at all.
    row.flags = 0;
    EXPECT_FALSE(HasAnyRate(row));
}

TEST(Rates, MaximumFollowsTheUnitAndUnknownUnitsAreMegabytes)
{
    CBenchDoc doc;
    doc.maxbps = 500;
    doc.maxiops = 7;
    EXPECT_EQ(MaximumOf(doc, UNITS_DECIMAL), 500u);
    EXPECT_EQ(MaximumOf(doc, UNITS_BINARY), 500u);
    EXPECT_EQ(MaximumOf(doc, UNITS_IOPS), 7u);
    // 1 is binary and 2 is IOPS. Every other index, negatives and 0 included, is decimal.
    EXPECT_EQ(RateUnitAt(1), UNITS_BINARY);
    EXPECT_EQ(RateUnitAt(2), UNITS_IOPS);
    for (int n : {-1, 0, 3, 99})
        EXPECT_EQ(RateUnitAt(n), UNITS_DECIMAL) << n;
}

// A range read from a damaged file is kept inside the table; an inverted
// range measures nothing.
TEST(Rates, MeasuredRowsStayInsideTheTable)
{
    struct Case
    {
        int32_t first;
        int32_t last;
        int expectFirst;
        int expectLast;
        bool empty;
    };
    // Ends are clamped into rows 0 to 20: -5..2 gives 0..2, and 18..40 gives 18..20. An inverted
    // range such as 4..3, or -3..-1 clamped to 0..-1, is empty and contains nothing.
    const Case cases[] = {
        {0, 20, 0, 20, false},   {3, 4, 3, 4, false}, {-5, 2, 0, 2, false},
        {18, 40, 18, 20, false}, {4, 3, 4, 3, true},  {-3, -1, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        CBenchDoc doc;
        doc.iosize1 = c.first;
        doc.iosize2 = c.last;
        const RowRange rows = MeasuredRows(doc);
        EXPECT_EQ(rows.first, c.expectFirst);
        EXPECT_EQ(rows.last, c.expectLast);
        EXPECT_EQ(rows.IsEmpty(), c.empty);
        EXPECT_EQ(rows.Contains(c.expectFirst), !c.empty);
    }
}

}
