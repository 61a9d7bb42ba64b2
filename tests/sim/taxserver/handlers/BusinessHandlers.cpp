/*
 * Turns each business request into a decoded record and a reply, and keeps both so that a test can
 * read what arrived and script what comes next. A registered handler passes the request to the
 * shared state, which decodes it, then takes the next queued answer for that command or, failing
 * one, builds the normal answer from the state's settings. The record is stored with the code it
 * was answered with, and the filtered views below rely on that code. Handlers and tests may be on
 * different threads, so the state's public methods work under its mutex.
 */
#include <chrono>
#include <cstdio>
#include <ctime>

#include "SimBytes.h"
#include "TaxBusinessState.h"
#include "text/Gbk.h"
#include "text/HexText.h"

// The fourteen business commands: each request is read field by field from
// the commands' description (identities of 8 bytes, codes of 10 BCD bytes,
// numbers big-endian), kept, and answered from the state.
namespace k7sim {
namespace {

std::string HexOf(Cursor& c, size_t n) { return base::text::BytesToHex(c.Take(n)); }

// Each letter of order consumes eight bytes, so the string is the wire order of the identities:
// "cmk" and "ckm" read the same 24 bytes into different fields.
void Ids(Cursor& c, ReceivedBusiness& r, const char* order) {
  for (const char* f = order; *f; ++f) {
    if (*f == 'c') r.compNo = HexOf(c, 8);
    if (*f == 'm') r.macNo = HexOf(c, 8);
    if (*f == 'k') r.cardNo = HexOf(c, 8);
  }
}

void Range(Cursor& c, ReceivedBusiness& r) {
  r.invCode = HexOf(c, 10);
  r.beginNo = static_cast<uint32_t>(c.Num(4));
  r.endNo = static_cast<uint32_t>(c.Num(4));
}

// Applied to hex text of BCD fields, where a nibble above 9 shows up as a letter. Empty text
// passes.
bool IsDigits(const std::string& text) {
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

constexpr size_t kReportBytes = 220;
constexpr size_t kUseEntryBytes = 37;
constexpr size_t kDayRecordBytes = 192;

// Splits the bytes behind the summary's counts: report, use entries, day
// records; the extension data is counted as nothing here, so nothing may
// follow the days.
std::optional<SimSummaryDeclaration> SplitSummary(const std::string& data, uint32_t useCount, uint32_t dayCount,
                                                  uint32_t extCount) {
  if (extCount != 0) return std::nullopt;
  // The exact size makes every substr below stay in range. With 2 use entries and 3 days it is 220
  // + 74 + 576 = 870 bytes.
  const size_t want = kReportBytes + useCount * kUseEntryBytes + dayCount * kDayRecordBytes;
  if (data.size() != want) return std::nullopt;
  SimSummaryDeclaration s;
  s.report = data.substr(0, kReportBytes);
  s.beginDay = base::text::BytesToHex(s.report.substr(9, 4));
  s.endDay = base::text::BytesToHex(s.report.substr(13, 4));
  // One offset runs through both loops, so the day records start where the last use entry ended.
  size_t at = kReportBytes;
  for (uint32_t i = 0; i < useCount; ++i, at += kUseEntryBytes) s.useEntries.push_back(data.substr(at, kUseEntryBytes));
  for (uint32_t i = 0; i < dayCount; ++i, at += kDayRecordBytes) {
    s.dayRecords.push_back(data.substr(at, kDayRecordBytes));
    s.dayDates.push_back(base::text::BytesToHex(s.dayRecords.back().substr(0, 4)));
  }
  return s;
}

// Reads the request of its command; isWhole tells whether it held exactly
// the command's fields.
ReceivedBusiness Decode(const BusinessRequest& request) {
  ReceivedBusiness r;
  r.command = request.command;
  Cursor c(request.payload);
  bool isExact = true;  // nothing may follow the last field
  switch (request.command) {
    case 0x61:
    case 0x53:
      Ids(c, r, "ck");
      Range(c, r);
      break;
    case 0x62:
      Ids(c, r, "ck");
      Range(c, r);
      r.flag = static_cast<int>(c.Num(1));
      break;
    case 0x47:
      Ids(c, r, "cmk");
      r.count = static_cast<uint32_t>(c.Num(4));
      // Taking all that is left empties the cursor, so the end check below can't catch surplus
      // bytes here; the record decoder and the count must.
      r.records = c.Take(c.Left());
      // Every record must decode whole and the count must say how many.
      isExact = DecodeDetailRecords(r.records, r.invoices, r.decodeError) && r.invoices.size() == r.count;
      break;
    case 0x01:
      Ids(c, r, "cmk");
      r.count = static_cast<uint32_t>(c.Num(1));
      r.dayCount = static_cast<uint32_t>(c.Num(2));
      r.extCount = static_cast<uint32_t>(c.Num(4));
      r.records = c.Take(c.Left());
      // A split that fails leaves summary empty without touching isExact, so the request can still
      // count as whole; Summaries() passes over it.
      r.summary = SplitSummary(r.records, r.count, r.dayCount, r.extCount);
      break;
    case 0x03:
    case 0x72:
      Ids(c, r, "cmk");
      break;
    case 0x31:
      Ids(c, r, "c");
      r.invCode = HexOf(c, 10);
      r.invNo = static_cast<uint32_t>(c.Num(4));
      r.macNo = HexOf(c, 8);
      r.invDate = HexOf(c, 4);
      r.amountFen = static_cast<uint32_t>(c.Num(4));
      r.checkCode = HexOf(c, 10);
      isExact = IsDigits(r.invCode) && IsDigits(r.invDate) && IsDigits(r.checkCode);
      break;
    case 0x43:
      Ids(c, r, "c");
      break;
    case 0x46:
      Ids(c, r, "ckm");
      r.invoiceNum = static_cast<uint32_t>(c.Num(4));
      r.retreatNum = static_cast<uint32_t>(c.Num(2));
      r.invalidNum = static_cast<uint32_t>(c.Num(2));
      r.rollCount = static_cast<uint32_t>(c.Num(2));
      r.records = c.Take(c.Left());
      break;
    case 0x51:
      Ids(c, r, "ckm");
      r.tail = c.Take(20);
      // The length 2 and the fill constructor build the 20 expected bytes explicitly, because zero
      // bytes in a plain literal would end the string early.
      isExact = r.tail == std::string("\xFF\xFF", 2) + std::string(18, '\0');
      break;
    case 0x69: {
      Ids(c, r, "cmk");
      r.count = static_cast<uint32_t>(c.Num(4));
      std::vector<SimStateRecord> records;
      isExact = DecodeStateRecords(c.Take(c.Left()), records, r.decodeError) && records.size() == r.count;
      // Copied whether or not the decoding succeeded, so a test can look at what the decoder
      // delivered for a refused request too.
      for (const SimStateRecord& rec : records) r.states.push_back({rec.invCode, rec.invNo, rec.dateTime});
      break;
    }
    case 0x71:
      Ids(c, r, "cmk");
      Range(c, r);
      break;
    case 0x73:
      Ids(c, r, "cmk");
      r.tail = c.Take(10);
      isExact = r.tail == std::string(10, '\0');
      break;
    default:
      // A code without a case above is never whole, so Normal() refuses it.
      isExact = false;
  }
  // Three separate conditions: the cursor's own check of its reads, no bytes left over, and the
  // command's own rule.
  r.isWhole = c.Ok() && c.Left() == 0 && isExact;
  return r;
}

// Gives 14 digits, which with the closing NUL fit the 16 bytes. localtime_r fills a local struct,
// so other threads can't overwrite the result.
std::string LocalClockDigits() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
  return text;
}

// The monitoring data a tax office gives after a declaration: the deadline,
// the 15th of next month by the host's clock, then the single-invoice, total
// and red-letter limits of the simulated card in fen (100,000.00,
// 5,000,000.00 and 100,000.00 yuan), then 21 bytes of its own.
std::string DefaultMonitorData() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0, so adding 2 gives next month counted from 1. In December 11 + 2 = 13,
  // which becomes month 1 of the following year.
  int year = local.tm_year + 1900, month = local.tm_mon + 2;
  if (month > 12) {
    month = 1;
    ++year;
  }
  char deadline[32];
  std::snprintf(deadline, sizeof deadline, "%04d%02d15", year, month);
  // Hex text, not raw bytes: 8 + 3 * 8 + 42 = 74 digits. 00989680 is 10,000,000 fen and 1DCD6500
  // is 500,000,000 fen.
  return std::string(deadline) + "00989680" + "1DCD6500" + "00989680" + std::string(42, '0');
}

}  // namespace

// Reads and changes the state without locking, so the caller must hold m_mutex, as Answer() does.
BusinessReply TaxBusinessState::Normal(const ReceivedBusiness& r) {
  if (!r.isWhole) return {"67", base::text::Gbk("报文字段错误")};
  switch (r.command) {
    case 0x61:
      // For numbers 1 to 100 the default is the 20 digits of the code, then 00000001, 00000064 and
      // 00000000, 44 characters in all. A roll that was set replaces it whole.
      return {"65", m_rollForSale.value_or(r.invCode + base::text::UIntHex(r.beginNo, 8) +
                                           base::text::UIntHex(r.endNo, 8) + "00000000")};
    case 0x47:
      m_declared.push_back({r.count, r.records, r.invoices});
      return {};
    case 0x01:
    case 0x03:
      return {"65", m_monitor.value_or(DefaultMonitorData())};
    case 0x31:
      return {"65", m_auth};
    case 0x43:
      return {"65", m_notice};
    case 0x51:
      return {"65", m_clock.value_or(LocalClockDigits())};
    case 0x71:
      return {"65", m_download};
    case 0x72: {
      std::string name = m_name;
      // The field is filled with spaces to 400 bytes, counted in GBK bytes rather than characters;
      // a longer name goes out uncut.
      if (name.size() < 400) name.append(400 - name.size(), ' ');
      return {"65", name};
    }
    case 0x73:
      return {"65", base::text::UIntHex(m_limitYuan, 8)};
    default:
      return {};  // 0x62, 0x46, 0x53, 0x69: accepted, nothing to answer
  }
}

BusinessReply TaxBusinessState::Answer(const BusinessRequest& request) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Decoded even when a scripted answer is waiting, so that Received() shows the request's fields
  // either way.
  ReceivedBusiness decoded = Decode(request);
  BusinessReply reply;
  // Entries are used up in order, one per request of this command. An empty entry also uses up its
  // turn but leads to the normal answer.
  auto& next = m_next[request.command];
  std::optional<BusinessReply> scripted;
  if (!next.empty()) {
    scripted = next.front();
    next.pop_front();
  }
  // A scripted answer bypasses Normal(), so neither the whole check nor its side effect applies: a
  // scripted 0x47 adds no batch to m_declared, even with code "65".
  reply = scripted ? *scripted : Normal(decoded);
  // Must be set before the record is moved into the list, since the views select by it.
  decoded.answeredCode = reply.code;
  m_received.push_back(std::move(decoded));
  return reply;
}

// Returns a copy made under the lock, so the caller can walk it while the server thread goes on
// adding records.
std::vector<ReceivedBusiness> TaxBusinessState::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

std::vector<ReceivedBusiness> TaxBusinessState::Received(uint8_t command) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<ReceivedBusiness> out;
  for (const ReceivedBusiness& r : m_received) {
    if (r.command == command) out.push_back(r);
  }
  return out;
}

std::vector<DeclaredBatch> TaxBusinessState::Declared() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_declared;
}

uint32_t TaxBusinessState::DeclaredInvoices() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  uint32_t n = 0;
  // For each batch the count equals its number of decoded invoices, because only whole requests
  // reach m_declared.
  for (const DeclaredBatch& b : m_declared) n += b.count;
  return n;
}

std::vector<SimSummaryDeclaration> TaxBusinessState::Summaries() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<SimSummaryDeclaration> out;
  for (const ReceivedBusiness& r : m_received) {
    // Acceptance is judged by the code sent, so a scripted "65" counts as well, provided the
    // summary could be split.
    if (r.command == 0x01 && r.answeredCode == "65" && r.summary) out.push_back(*r.summary);
  }
  return out;
}

std::vector<ReceivedBusiness> TaxBusinessState::StateRecordsTaken() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<ReceivedBusiness> out;
  for (const ReceivedBusiness& r : m_received) {
    if (r.command == 0x69 && r.answeredCode == "65") out.push_back(r);
  }
  return out;
}

void TaxBusinessState::RefuseNext(uint8_t command, std::optional<std::string> textGbk) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (textGbk) {
    m_next[command].push_back(BusinessReply{"67", *textGbk});
  } else {
    // Holds a place in the queue: calling this without a text and then with one lets the next
    // request through normally and refuses the one after.
    m_next[command].push_back(std::nullopt);
  }
}

void TaxBusinessState::AnswerNext(uint8_t command, std::string data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Sent even if the request is not whole, as scripted answers skip that check.
  m_next[command].push_back(BusinessReply{"65", std::move(data)});
}

void TaxBusinessState::SetRollForSale(std::string record44) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Unlike a queued answer, this stays in force for every later request until it is set again.
  m_rollForSale = std::move(record44);
}
void TaxBusinessState::SetNotice(std::string textGbk) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_notice = std::move(textGbk);
}
void TaxBusinessState::SetClock(std::string digits14) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_clock = std::move(digits14);
}
void TaxBusinessState::SetLimitYuan(uint32_t yuan) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_limitYuan = yuan;
}
void TaxBusinessState::SetName(std::string nameGbk) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_name = std::move(nameGbk);
}
void TaxBusinessState::SetMonitorData(std::string hex74) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_monitor = std::move(hex74);
}
void TaxBusinessState::SetAuthAnswer(std::string textGbk) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_auth = std::move(textGbk);
}
void TaxBusinessState::SetDownloadInvoices(const std::vector<SimDetailInvoice>& invoices) {
  // Takes no lock here, since SetDownloadData() locks the same mutex and std::mutex must not be
  // locked twice by one thread.
  SetDownloadData(EncodeDownload(invoices));
}
void TaxBusinessState::SetDownloadData(std::string data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_download = std::move(data);
}

std::shared_ptr<TaxBusinessState> RegisterBusinessHandlers(TaxServerSim& sim) {
  auto state = std::make_shared<TaxBusinessState>();
  // Each code needs its case in Decode() too; one added only here would be refused with "67"
  // unless an answer is scripted.
  for (uint8_t code : {0x61, 0x62, 0x47, 0x01, 0x03, 0x31, 0x43, 0x46, 0x51, 0x53, 0x69, 0x71, 0x72, 0x73}) {
    // Each handler holds its own shared_ptr, so the state outlives a caller that drops the
    // returned one. Answer() never calls the simulator, as handlers run under the server's lock.
    sim.On(code, [state](const BusinessRequest& request, TaxSession&) { return state->Answer(request); });
  }
  return state;
}

}  // namespace k7sim
