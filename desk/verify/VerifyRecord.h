#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "data/CardBackupStore.h"
#include "data/InvInfoStore.h"

// The verification record without the databases or the collector: the
// record stored from a verification summary, the notice's roll list, the
// summary built from backup invoices and their upload frames.
namespace desk {

// What one verification summary stores and sends.
struct VerifyRecord {
  InvInfoRow row;                      // TuiInfo and FeiInfo are filled from `entries` by the caller's sort
  std::vector<TmpInvInfoRow> entries;  // the red-letter and void invoices, in list order
  std::string noticeRolls;             // per roll: code (20), first and last number (8 decimal digits each)
};

// Builds the record of `data` (its counters, fen amounts, roll list in EndNo
// and red/void list in BeginNo). The red/void list comes in 18-character
// entries (number, kind, fen, each in hexadecimal): the first RetreatNum +
// InvalidNum of them are the red-letter and void invoices, the originals of
// the red-letter ones follow. A list whose first entries are not those (the
// originals first) gives its red-letter and void entries by kind, when
// there are exactly as many as counted. False with `error` when a counter
// is no number, a list is shorter than its counters say, is not
// hexadecimal or holds other counts; nothing is built then.
bool BuildVerifyRecord(const TInvTotData& data, VerifyRecord& record, std::string& error);

// The red-letter (kind 2) and void (kind 3) texts of entries sorted by
// number: each number followed by "、 ".
void NumberTexts(const std::vector<TmpInvInfoRow>& byNumber, std::string& redText, std::string& voidText);

// The invoice kind the verification sheet names for a trade type; the sheet
// of the backup verification names trade type 13 otherwise.
std::string VerifyKindText(int tradeType, bool isBackupSheet);

// An issue time (ISO "yyyy-mm-dd hh:mm[:ss]") packed as 8 hex digits:
// (year mod 100) << 20 | month << 16 | day << 11 | hour << 6 | minute.
// False for a text that is no time.
bool PackDateTimeHex(const std::string& isoDateTime, std::string& hex8);

// A tax-control code (20 digits, any separators between its groups) as 16
// hex digits: its first ten digits as a 4-byte number, then its last ten.
// False with `error` when it has not 20 digits or a half does not fit.
bool CheckCodeToHex(const std::string& checkCode, std::string& hex16, std::string& error);

// The upload frame of one backup invoice: the detail record with an empty
// extension, its lines in their stored order. False with `error` naming the
// invoice when a value does not fit its field; no frame then.
bool BuildBackupFrame(const BackupInvoice& invoice, std::string& frameHex, std::string& error);

// The invoices with one row per code and number: a number stored as normal
// and as void stays once, as its void row, in the place of its first row.
std::vector<BackupInvoice> OnePerNumber(const std::vector<BackupInvoice>& invoices);

// The verification summary of the backup invoices (ordered by code and
// number) from `beginIso` to `endIso`: counts, fen totals, the rolls of
// consecutive numbers of one code and the red/void list.
TInvTotData BuildBackupInvTotal(const std::vector<BackupInvoice>& invoices, TDateTime begin, TDateTime end);

}  // namespace desk
