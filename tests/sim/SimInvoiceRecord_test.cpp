#include <gtest/gtest.h>

#include "SimInvoiceRecord.h"

namespace {

// A one-line request written out by hand: the simulator reads the line's
// texts at their request offsets and places them in the read-back record at
// the record's own: product number 97, further text 117, unit 147.
TEST(SimInvoiceRecord, ALiteralRequestComesBackAtTheRecordsOffsets) {
  std::string body = std::string("\x00\x07", 2) +
                     "\x02"
                     "AB" +
                     std::string(2, '\0') + "Clerk     " + std::string(60, ' ') + "\x01";
  std::string line = std::string("Name") + std::string(76, ' ') + std::string("\x00\x00\x00\x01\x01", 5) +
                     std::string("\x00\x00\x00\x64", 4) + std::string("\x00\x00\x00\x64", 4) + std::string(4, '\0');
  ASSERT_EQ(line.size(), 97u);
  line += std::string("PRODUCT") + std::string(13, ' ');
  line += std::string("SECOND") + std::string(24, ' ');
  line += std::string("UNIT") + std::string(16, ' ');
  line += std::string("\x00\x00\x00\x05", 4);
  ASSERT_EQ(line.size(), k7sim::kSimLineBytes);

  k7sim::SimInvoiceFields fields;
  ASSERT_TRUE(k7sim::DecodeIssueBody(body + line, fields));
  EXPECT_FALSE(fields.hasExt);
  ASSERT_EQ(fields.lines.size(), 1u);
  EXPECT_EQ(fields.lines[0].at("ProductNo").substr(0, 7), "PRODUCT");
  EXPECT_EQ(fields.lines[0].at("ItemUnit").substr(0, 4), "UNIT");
  EXPECT_EQ(k7sim::FieldNumber(fields.lines[0], "ItemMoney"), 100u);
  EXPECT_EQ(k7sim::EncodeIssueBody(fields), body + line);

  // Behind the record's 37-byte head: payer length and payer, remarks
  // length, the texts, line count, sub-account number, then the line.
  std::string record = std::string(37, '\0') + k7sim::RecordBody(fields, false);
  EXPECT_EQ(record.substr(37, 3),
            "\x02"
            "AB");
  EXPECT_EQ(record.substr(42, 5), "Clerk");
  EXPECT_EQ(record.substr(112, 1), "\x01");
  EXPECT_EQ(record.substr(113, 2), std::string("\x00\x07", 2));
  size_t at = 115;
  EXPECT_EQ(record.substr(at, 4), "Name");
  EXPECT_EQ(record.substr(at + 97, 7), "PRODUCT");
  EXPECT_EQ(record.substr(at + 117, 6), "SECOND");
  EXPECT_EQ(record.substr(at + 147, 4), "UNIT");
  EXPECT_EQ(record.substr(at + 167, 4), std::string("\x00\x00\x00\x05", 4));
  EXPECT_EQ(record.size(), at + k7sim::kSimLineBytes);
}

TEST(SimInvoiceRecord, ARequestThatDoesNotFitIsNotTaken) {
  k7sim::SimInvoiceFields fields;
  EXPECT_FALSE(k7sim::DecodeIssueBody(std::string("\x00\x00\x05", 3), fields));
  EXPECT_FALSE(k7sim::DecodeIssueBody(std::string(2 + 1 + 2 + 70, '\0') + "\x01" + std::string(170, ' '), fields));
}

}  // namespace
