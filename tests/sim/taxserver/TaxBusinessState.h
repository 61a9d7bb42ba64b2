#pragma once

// What the simulated tax server keeps of the business commands: every
// request decoded into its fields (from the commands' own description, not
// from the workstation's builders), what was declared, the rolls sold, the
// notices and surrenders taken, and the answers it gives. A test reads and
// sets it from its own thread while the server thread answers: every member
// goes through the lock.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SimDetailRecord.h"
#include "TaxServerSim.h"

namespace k7sim {

// A summary declaration (0x01) split the way the command lays it out behind
// its counts: the collector's 220-byte answer to its network declaration,
// then the use entries of 37 bytes, then the day records of 192 bytes, then the extension data.
struct SimSummaryDeclaration {
  std::string report;  // 220 bytes
  // The period the report names: its bytes 9-12 and 13-16 as BCD digits.
  std::string beginDay;  // yyyymmdd
  std::string endDay;
  std::vector<std::string> useEntries;  // bytes
  std::vector<std::string> dayRecords;  // bytes
  std::vector<std::string> dayDates;    // each record's first four bytes, yyyymmdd
};

// One business request as the server read it. Every request carries the
// identities its command names (others stay empty); the other fields are
// those of its command.
struct ReceivedBusiness {
  uint8_t command = 0;
  // The payload held exactly the fields of its command (no byte short, none
  // behind the last one, the counts agreeing with the records).
  bool isWhole = false;
  std::string compNo;  // 16 hex digits as sent
  std::string macNo;
  std::string cardNo;
  // Rolls and ranges (0x61, 0x62, 0x53, 0x71), the invoice of 0x31.
  std::string invCode;  // 20 digits
  uint32_t beginNo = 0;
  uint32_t endNo = 0;
  int flag = -1;  // 0x62
  // 0x47 and 0x69: the count field; 0x01: the use count.
  uint32_t count = 0;
  // 0x47, 0x46: the records as sent (bytes); 0x01: the report data onwards.
  std::string records;
  // 0x69: each invoice's code, number and 14-digit date-time.
  struct State {
    std::string invCode;
    uint32_t invNo = 0;
    std::string dateTime;
  };
  std::vector<State> states;
  // 0x47: the detail records decoded; decodeError when they (or the state
  // records of 0x69) did not decode.
  std::vector<SimDetailInvoice> invoices;
  std::string decodeError;
  // 0x31
  uint32_t invNo = 0;
  std::string invDate;  // 8 digits
  uint32_t amountFen = 0;
  std::string checkCode;  // 20 digits
  // 0x01: day and extension counts; 0x46: the roll totals.
  uint32_t dayCount = 0;
  uint32_t extCount = 0;
  uint32_t invoiceNum = 0;
  uint32_t retreatNum = 0;
  uint32_t invalidNum = 0;
  uint32_t rollCount = 0;
  // 0x51: the four bytes and the 18 bytes behind the identities; 0x73: the
  // 10 bytes.
  std::string tail;
  // 0x01: the package split into its parts; unset when the bytes behind
  // the counts are not exactly a report and the entries and days counted.
  std::optional<SimSummaryDeclaration> summary;
  // The answer's result code ("65", "67").
  std::string answeredCode;
};

// A declaration the server accepted (0x47): its count and its records.
struct DeclaredBatch {
  uint32_t count = 0;
  std::string records;                     // bytes, framed records one after another
  std::vector<SimDetailInvoice> invoices;  // the records decoded
};

class TaxBusinessState {
 public:
  std::vector<ReceivedBusiness> Received() const;
  std::vector<ReceivedBusiness> Received(uint8_t command) const;
  std::vector<DeclaredBatch> Declared() const;
  // The invoices of every accepted declaration, by their count fields.
  uint32_t DeclaredInvoices() const;
  std::vector<ReceivedBusiness> StateRecordsTaken() const;  // accepted 0x69
  // The summary declarations the server accepted (0x01 answered "65" with
  // a package that split whole).
  std::vector<SimSummaryDeclaration> Summaries() const;

  // The next answers of `command`: "67" with this text (GBK), taken in turn;
  // an empty optional answers as usual, so that a later request is refused.
  void RefuseNext(uint8_t command, std::optional<std::string> textGbk);
  // The next answer of `command` accepted ("65") with this data instead of
  // the command's own (garbage, a short roll, a clock that is no date).
  void AnswerNext(uint8_t command, std::string data);

  // What the server answers.
  void SetRollForSale(std::string record44);  // the 44 characters of 0x61; unset: the range asked for
  void SetNotice(std::string textGbk);
  void SetClock(std::string digits14);  // unset: the host's local time
  void SetLimitYuan(uint32_t yuan);
  void SetName(std::string nameGbk);
  void SetMonitorData(std::string hex74);
  void SetAuthAnswer(std::string textGbk);
  void SetDownloadData(std::string data);  // the data of an accepted 0x71
  // The invoices an accepted 0x71 answers, encoded from their records.
  void SetDownloadInvoices(const std::vector<SimDetailInvoice>& invoices);

  // Called by the handlers on the server thread.
  BusinessReply Answer(const BusinessRequest& request);

 private:
  BusinessReply Normal(const ReceivedBusiness& decoded);

  mutable std::mutex m_mutex;
  std::vector<ReceivedBusiness> m_received;
  std::vector<DeclaredBatch> m_declared;
  std::map<uint8_t, std::deque<std::optional<BusinessReply>>> m_next;
  std::optional<std::string> m_rollForSale;
  std::string m_notice;
  std::optional<std::string> m_clock;
  uint32_t m_limitYuan = 100000;
  std::string m_name;
  std::optional<std::string> m_monitor;  // unset: DefaultMonitorData()
  std::string m_auth;
  std::string m_download;
};

// The handlers of the fourteen commands over one state.
std::shared_ptr<TaxBusinessState> RegisterBusinessHandlers(TaxServerSim& sim);

}  // namespace k7sim
