/*
 * Checks the date-time helpers: calendar parts encode to a millisecond count and decode back,
 * picture strings format the value, adding seconds can cross day and year edges in both
 * directions, and dates and times are validated.
 */
#include <gtest/gtest.h>

#include "common/DateTime.h"

TEST(DateTime, EncodeDecodeAndFormat) {
    // The zero point is midnight at the start of 30 December 1899, so its encoding holds 0 ms.
    EXPECT_EQ(EncodeDateTime({1899, 12, 30, 0, 0, 0, 0}).ms, 0);
    const TDateTime t = EncodeDateTime({2014, 3, 5, 8, 7, 9, 42});
    const DateTimeParts p = DecodeDateTime(t);
    EXPECT_EQ(p.year, 2014);
    EXPECT_EQ(p.month, 3);
    EXPECT_EQ(p.day, 5);
    EXPECT_EQ(p.hour, 8);
    EXPECT_EQ(p.minute, 7);
    EXPECT_EQ(p.second, 9);
    EXPECT_EQ(p.msec, 42);
    // In the picture, mm after dd is the month, nn the minute, and zzz three-digit milliseconds,
    // so 42 shows as 042.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh.nn.ss.zzz", t), "05/03/2014 08.07.09.042");
    EXPECT_EQ(FormatDateTime("yyyymmdd,hhnnss", t), "20140305,080709");
    // Before the zero day.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh.nn", EncodeDateTime({1899, 12, 29, 23, 59, 0, 0})), "29/12/1899 23.59");
}

TEST(DateTime, IncSecondCrossesMidnightBothWays) {
    const TDateTime late = EncodeDateTime({2024, 12, 31, 23, 59, 0, 0});
    EXPECT_EQ(FormatDateTime("yyyymmdd hhnnss", IncSecond(late, 120)), "20250101 000100");
    const TDateTime early = EncodeDateTime({2024, 3, 1, 0, 0, 30, 0});
    // 2024 is a leap year, so 60 s before 1 March 00:00:30 lands on 29 February.
    EXPECT_EQ(FormatDateTime("yyyymmdd hhnnss", IncSecond(early, -60)), "20240229 235930");
}

TEST(DateTime, Validity) {
    EXPECT_TRUE(IsValidDate(2024, 2, 29));
    EXPECT_FALSE(IsValidDate(2023, 2, 29));
    // 1900 is divisible by 100 but not by 400, so it has no 29 February; 2000 is divisible by 400
    // and does.
    EXPECT_FALSE(IsValidDate(1900, 2, 29));
    EXPECT_TRUE(IsValidDate(2000, 2, 29));
    EXPECT_FALSE(IsValidDate(2024, 13, 1));
    EXPECT_FALSE(IsValidDate(2024, 4, 31));
    EXPECT_TRUE(IsValidTime(23, 59, 59, 999));
    EXPECT_FALSE(IsValidTime(24, 0, 0, 0));
    EXPECT_FALSE(IsValidTime(10, 60, 0, 0));
}
