/*
 * Carries out the business commands of the tax server: each Net method builds its payload as hex
 * text, names its row of log texts and hands Send a reader for the answer. Send wraps the payload
 * in the inner message, encrypts it with the session key, frames and exchanges it, decrypts the
 * answer and calls the reader only when the result is accepted. The server state is shared by all
 * commands: it holds the session key, the working buffer and the last error text. A session with a
 * verified identity must therefore exist before the first command.
 */
#include "taxserver/BusinessMessages.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "time/DateTime.h"
#include "core/Common.h"
#include "log/SendLog.h"
#include "taxserver/OuterFrame.h"
#include "taxserver/ServerHex.h"
#include "taxserver/ServerResult.h"
#include "taxserver/SessionCrypt.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::log::WriteSendLog;

namespace desk {

// The send-log lines of one command; null where the command writes none.
// The lines name the command, what it carried in counts and numbers and its
// result, never the message or the decrypted answer: both hold the
// taxpayer's data in clear, which the log file does not protect.
struct TaxBusinessClient::CommandRow {
  // RowOf finds the row by this code, and it also goes out as the command byte of the inner
  // message.
  uint8_t code;
  const char* start;         // before sending
  const char* afterDecrypt;  // once the answer is decrypted
  const char* refused05;     // answer type "05" (+ the server's text)
  const char* otherType;     // any other answer type
  const char* accepted;      // result "65" (+ the reader's tail)
  const char* refused67;     // result "67" (+ the server's text)
  const char* otherCode;     // any other result code
};

namespace {

using Row = TaxBusinessClient::CommandRow;

// SessionCrypt decrypts in any mode but the encrypting one.
constexpr uint8_t kSessionDecryptMode = 0;

// One row per command, in the order the interface lists them.
constexpr std::array<Row, 14> kCommands{{
    {0x61, "开始申购发票。。。", nullptr, "返回购票信息错误：", nullptr, "返回购票信息：", "返回购票信息错误：",
     nullptr},
    {0x62, "开始写卡成功或失败通知。。。", nullptr, "写卡通知失败", nullptr, "写卡通知成功", "写卡通知失败：", nullptr},
    {0x47, "开始明细申报。。。", "申报明细返回buffer", "申报明细返回错误：", nullptr, nullptr, "申报明细返回错误：",
     nullptr},
    {0x01, "开始汇总申报。。。", nullptr, nullptr, nullptr, "返回监控信息：", nullptr, nullptr},
    {0x03, nullptr, nullptr, nullptr, nullptr, "返回监控信息：", nullptr, nullptr},
    {0x31, nullptr, nullptr, nullptr, nullptr, "返回鉴别信息。。。", nullptr, nullptr},
    {0x43, "开始获取通知。。。", nullptr, "获取通知错误isNak：", nullptr, "返回通知信息。。。", "返回通知错误。。。",
     nullptr},
    {0x46, "开始发送验旧通知。。。", nullptr, "验旧错误isNak：", nullptr, "验旧数据成功。。。",
     "验旧数据失败isError。。。", nullptr},
    {0x51, "读取时钟开始。。。", nullptr, nullptr, nullptr, "读取时钟成功。。。", nullptr, nullptr},
    {0x53, "税控收款机向服务器发送缴销命令。。。", nullptr, "税控收款机向服务器发送缴销命令：isNak...",
     "税控收款机向服务器发送缴销命令,头信息就出局了...", nullptr, "返回税控收款机向服务器发送缴销命令：失败！ ",
     "返回税控收款机向服务器发送缴销命令：返回命令不能被识别。 "},
    {0x69, "税控收款机向服务器发送正常票作废票数据...", nullptr, "税控收款机向服务器发送正常票作废票数据：isNak...",
     "税控收款机向服务器发送正常票作废票数据,头信息就出局了...", nullptr,
     "税控收款机向服务器发送正常票作废票数据：失败！ ",
     "税控收款机向服务器发送正常票作废票数据：返回命令不能被识别。 "},
    {0x71, "税控收款机向服务器根据号码申请发票明细下传...", nullptr,
     "税控收款机向服务器根据号码申请发票明细下传：isNak...",
     "税控收款机向服务器根据号码申请发票明细下传,头信息就出局了...", nullptr,
     "税控收款机向服务器根据号码申请发票明细下传：失败！ ",
     "税控收款机向服务器根据号码申请发票明细下传：返回命令不能被识别。 "},
    {0x72, "变更纳税人名称。。。", nullptr, "返回变更纳税人名称错误：", nullptr, "返回变更纳税人名称：",
     "返回变更纳税人名称错误：", nullptr},
    {0x73, "变更纳税人限额。。。", nullptr, "返回变更纳税人限额错误：", nullptr, "返回变更纳税人限额：",
     "返回变更纳税人限额错误：", nullptr},
}};

// The code must have a row in kCommands, because the result of the search is dereferenced without
// a test. A new command needs its row first.
const Row& RowOf(uint8_t code) {
  return *std::find_if(kCommands.begin(), kCommands.end(), [code](const Row& r) { return r.code == code; });
}

std::string Gbk(const char* utf8) { return utf8 ? base::text::Gbk(utf8) : std::string(); }

// A null text switches the line off. The tail is appended as it is, so it must already be GBK.
void LogLine(const char* utf8, const std::string& tail) {
  if (utf8) WriteSendLog(Gbk(utf8) + tail);
}

std::string CommandName(uint8_t code) { return "0x" + base::text::UIntHex(code, 2); }

// Wipes its content on each way out of the scope, so the early returns in Send need no clean-up of
// their own.
struct WipedBytes {
  ~WipedBytes() { OPENSSL_cleanse(value.data(), value.size()); }
  std::string value;
};

// The payload of a request, field by field as hex text. A field that does
// not fit its width marks the whole payload unusable, so that no request is
// sent with a field cut or widened silently.
class PayloadBuilder {
 public:
  // A taxpayer code, machine or card number: hex digits left-padded with "0"
  // to 16 (8 bytes).
  PayloadBuilder& Id(const std::string& hex) {
    const std::string text = base::text::TrimBlanks(hex);
    // Only the upper bound is tested: "123" becomes "0000000000000123", and an empty text becomes
    // sixteen zeros rather than a failure.
    if (text.size() > 16 || !IsHex(text)) return Fail();
    m_hex += std::string(16 - text.size(), '0') + text;
    return *this;
  }
  // An invoice or roll code: decimal digits left-padded with "0" to 20.
  PayloadBuilder& Code(const std::string& digits) { return DigitField(digits, 10); }
  // Decimal digits as given, exactly 2N of them for N bytes (a date, a
  // check code), left-padded with "0" when shorter.
  PayloadBuilder& DigitField(const std::string& digits, size_t bytes) {
    const std::string text = base::text::TrimBlanks(digits);
    // Unlike Id, an empty text is refused here. For 4 bytes, "1234" becomes "00001234", while nine
    // digits are refused.
    if (text.empty() || text.size() > 2 * bytes || !base::text::IsAllDigits(text)) return Fail();
    m_hex += std::string(2 * bytes - text.size(), '0') + text;
    return *this;
  }
  // A decimal text as an N-byte big-endian number.
  PayloadBuilder& Number(const std::string& decimal, size_t bytes) {
    const std::string text = base::text::TrimBlanks(decimal);
    // The text is tested first because std::stoull throws on text that does not begin with a
    // number.
    if (!base::text::IsDigitNumber(text)) return Fail();
    return Number(std::stoull(text), bytes);
  }
  PayloadBuilder& Number(uint64_t value, size_t bytes) {
    // The value must fit the width: 256 in one byte fails since 256 >> 8 is 1, while 300 in two
    // bytes gives "012C". Eight bytes skip the test, because shifting a 64-bit value by 64 is
    // undefined.
    if (bytes < 8 && value >> (8 * bytes) != 0) return Fail();
    m_hex += base::text::UIntHex(value, static_cast<int>(2 * bytes));
    return *this;
  }
  // Hex text as given (records, report data); BuildInnerMsg checks it.
  PayloadBuilder& Raw(const std::string& hex) {
    m_hex += hex;
    return *this;
  }

  bool IsBuilt() const { return m_isBuilt; }
  const std::string& Hex() const { return m_hex; }

 private:
  static bool IsHex(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return base::text::IsHexDigit(c); });
  }
  PayloadBuilder& Fail() {
    // The chain goes on after a failure, but nothing resets the flag, so one bad field is enough
    // to stop the request. The hex text then lacks that field and must not be used.
    m_isBuilt = false;
    return *this;
  }

  std::string m_hex;
  bool m_isBuilt = true;
};

// The three fields most commands start with.
PayloadBuilder WithIds(const TUserMacTime& user) {
  PayloadBuilder p;
  // The order is fixed: taxpayer, machine, card. Commands that send the card before the machine,
  // such as NetReadClock, build their fields themselves.
  p.Id(user.CompNo).Id(user.MacNo).Id(user.CardNo);
  return p;
}

std::string RollSummary(const THandoutInvoice& roll) {
  return base::text::TrimBlanks(roll.InvCode) + " " + base::text::TrimBlanks(roll.BeginNo) + "-" +
         base::text::TrimBlanks(roll.EndNo);
}

// The data of an accepted answer with its block padding (control bytes at
// the end) removed, for the commands that read fields of a fixed width and
// the authenticity check's text.
std::string Unpadded(const std::string& data) {
  // The cast to unsigned matters: GBK bytes from 0x80 up would be negative where char is signed
  // and would be cut off as control bytes. Only the end is trimmed; control bytes inside the text
  // stay.
  size_t end = data.size();
  while (end > 0 && static_cast<unsigned char>(data[end - 1]) < 0x20) --end;
  return data.substr(0, end);
}

bool IsHexText(std::string_view text) {
  // Empty text counts as not hex, so a missing answer field fails the readers' checks.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return base::text::IsHexDigit(c); });
}

bool IsDigitText(std::string_view text) { return base::text::IsAllDigits(text); }

// 14 digits yyyymmddhhmmss of a date-time.
std::string DateTimeDigits(TDateTime value) {
  // Each part is zero-padded, so the result has 14 digits for a four-digit year and fills the
  // 7-byte field of NetSendInvState exactly.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  base::time::DecodeDate(value, y, mo, d);
  base::time::DecodeTime(value, h, mi, s);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", y, mo, d, h, mi, s);
  return text;
}

// The reader for commands where the result code alone matters; it accepts any data and adds
// nothing to the log.
int NothingRead(const std::string&, std::string&) { return 0; }

}  // namespace

int BuildInnerMsg(uint8_t Command, std::string_view Payload, std::string& Message) {
  // Two hex digits make one byte, so an odd count cannot be sent. Message is left untouched by
  // both refusals.
  if (Payload.size() % 2 != 0) return kInnerOddPayload;
  if (!std::all_of(Payload.begin(), Payload.end(), [](char c) { return base::text::IsHexDigit(c); }))
    return kInnerNonHexPayload;
  // After the fixed start come the command in one byte and the payload length in four, counted in
  // bytes rather than digits. Command 0x43 with 16 hex digits thus continues with "43" and
  // "00000008".
  Message = "0028010102000000" + base::text::UIntHex(Command, 2) + base::text::UIntHex(Payload.size() / 2, 8) +
            base::text::ToUpperAscii(Payload);
  return 0;
}

// Takes a command through all its stages and returns at the first that fails. A transport error is
// returned as HttpExchange gave it, a refusal by the server as kServerRefused with its text in
// ServerErrText, and an accepted answer its reader rejects as kBusinessBadAnswer.
int TaxBusinessClient::Send(const CommandRow& row, bool isBuilt, const std::string& payloadHex,
                            const std::string& summary, const AnswerReader& read) {
  // Callers append this text to their own messages, so one from an earlier command must not
  // survive.
  m_server.ServerErrText.clear();
  const std::string name = CommandName(row.code);
  // A message is only ever sent inside a session the server verified: the
  // key of an earlier session would encrypt it for nobody.
  if (!m_server.IdentityChecked || m_server.SessionKey.size() != kSessionKeyHexChars) {
    WriteSendLog(Gbk("业务命令") + name + Gbk("未发送：身份未验证"));
    return kServerFailed;
  }
  std::string message;
  // A field that failed in PayloadBuilder and hex text that BuildInnerMsg refuses end here alike,
  // before anything is encrypted or sent.
  if (!isBuilt || BuildInnerMsg(row.code, payloadHex, message) != 0) {
    WriteSendLog(Gbk("业务命令") + name + Gbk("未发送：报文字段超出宽度 ") + summary);
    return kServerFailed;
  }
  LogLine(row.start, name + " " + summary + Gbk(" 报文字节") + std::to_string(message.size() / 2));

  WipedBytes plain;
  HexToBytes(message, plain.value);
  // The hex text holds the same data as `plain`, so it is wiped as soon as it has been converted.
  OPENSSL_cleanse(message.data(), message.size());
  // NetMsgBuffer holds the encrypted request here and the decrypted answer later, so its content
  // is valid only until the next SessionCrypt call.
  if (SessionCrypt(m_server, plain.value, m_server.NetMsgBuffer, kSessionEncrypt) != 0) return kServerFailed;
  std::string frame;
  if (BuildOuterFrame(kFrameBusiness, m_server.NetMsgBuffer, frame) != 0) return kServerFailed;
  std::string answer;
  const int rc = m_client.HttpExchange(frame, answer);
  if (rc != kServerOk) return rc;

  const std::string type = AnswerType(answer);
  if (type != kAnswerBusiness) {
    if (type == kAnswerRefused) {
      // The text of a refused answer is read straight from its hex payload, without decryption.
      HexToText(base::text::TrimBlanks(AnswerPayload(answer)), m_server.ServerErrText);
      LogLine(row.refused05, m_server.ServerErrText);
      return kServerRefused;
    }
    LogLine(row.otherType, Gbk("应答类型") + type + Gbk(" 长度") + std::to_string(answer.size()));
    return kServerFailed;
  }
  if (SessionCrypt(m_server, AnswerPayload(answer), m_server.NetMsgBuffer, kSessionDecryptMode) != 0) {
    WriteSendLog(Gbk("业务命令") + name + Gbk("应答无法解密"));
    return kServerFailed;
  }
  WipedBytes text;
  // Text that cannot be converted is treated as empty: it then has no result code and ends at the
  // bottom as kServerFailed.
  if (HexToText(m_server.NetMsgBuffer, text.value) != 0) text.value.clear();
  LogLine(row.afterDecrypt, Gbk(" 长度") + std::to_string(text.value.size()));
  const std::string code = text.value.substr(0, 2);
  // The first two characters are the result code, the next ten are skipped and the data starts at
  // position 12. A text of 12 characters or fewer gives empty data, and the reader decides whether
  // that will do.
  const std::string data = text.value.size() > 12 ? text.value.substr(12) : std::string();
  if (code == "65") {
    std::string tail;
    // Readers check the data before they store anything in the caller's variables, so a rejected
    // answer leaves earlier values in place.
    if (read(data, tail) != 0) {
      WriteSendLog(Gbk("业务命令") + name + Gbk("应答数据无法读取，未采用 长度") + std::to_string(data.size()));
      return kBusinessBadAnswer;
    }
    LogLine(row.accepted, tail);
    return kServerOk;
  }
  if (code == "67") {
    m_server.ServerErrText = base::text::TrimBlanks(data);
    LogLine(row.refused67, m_server.ServerErrText);
    return kServerRefused;
  }
  // Reached with any result code other than "65" and "67". Most rows have no text for this case,
  // and then nothing is logged.
  LogLine(row.otherCode, {});
  return kServerFailed;
}

int TaxBusinessClient::NetBuyInvoice(const TUserMacTime& User, THandoutInvoice& Roll) {
  PayloadBuilder p;
  p.Id(User.CompNo).Id(User.CardNo).Code(Roll.InvCode).Number(Roll.BeginNo, 4).Number(Roll.EndNo, 4);
  return Send(RowOf(0x61), p.IsBuilt(), p.Hex(), RollSummary(Roll),
              [&Roll](const std::string& data, std::string& tail) {
                // The first 44 characters hold the code (20 digits), then the first number, the
                // last number and the InvMac value with 8 hex digits each. Anything behind them is
                // ignored.
                const std::string roll = Unpadded(data).substr(0, 44);
                if (roll.size() != 44 || !IsDigitText(roll.substr(0, 20)) || !IsHexText(roll.substr(20, 8)) ||
                    !IsHexText(roll.substr(28, 8)) || !IsHexText(roll.substr(36, 8))) {
                  return kBusinessBadAnswer;
                }
                Roll.InvCode = roll.substr(0, 20);
                // The numbers arrive in hex and are kept in decimal: "00000064" becomes "100", the
                // form that Number expects when the roll is sent again. Eight hex digits fit an
                // unsigned long.
                Roll.BeginNo = std::to_string(std::stoul(roll.substr(20, 8), nullptr, 16));
                Roll.EndNo = std::to_string(std::stoul(roll.substr(28, 8), nullptr, 16));
                Roll.InvMac = roll.substr(36, 8);
                Roll.InvProperty = "00";
                Roll.Reserved = roll;
                tail = RollSummary(Roll);
                return 0;
              });
}

int TaxBusinessClient::NetWriteCardNotice(const TUserMacTime& User, const THandoutInvoice& Roll, int Flag) {
  PayloadBuilder p;
  p.Id(User.CompNo).Id(User.CardNo).Code(Roll.InvCode).Number(Roll.BeginNo, 4).Number(Roll.EndNo, 4);
  // A negative flag is replaced by 256, which does not fit one byte and so makes the payload
  // unusable. Flags above 255 fail in the same way.
  p.Number(static_cast<uint64_t>(Flag < 0 ? 256 : Flag), 1);
  return Send(RowOf(0x62), p.IsBuilt(), p.Hex(), RollSummary(Roll) + " flag=" + std::to_string(Flag), NothingRead);
}

int TaxBusinessClient::NetDeclareDetail(const TUserMacTime& User, int Count, const std::string& Records) {
  PayloadBuilder p = WithIds(User);
  // The clamp only keeps a negative count from turning into a huge unsigned value; the test of
  // Count below is what stops the request. Records are not compared with Count here.
  p.Number(static_cast<uint64_t>(std::max(Count, 0)), 4).Raw(Records);
  const bool isBuilt = p.IsBuilt() && Count >= 0;
  return Send(RowOf(0x47), isBuilt, p.Hex(), Gbk("张数") + std::to_string(Count), NothingRead);
}

int TaxBusinessClient::NetDeclareSummary(const TUserMacTime& User, const TNetRepAll& Rep, std::string& Answer) {
  PayloadBuilder p = WithIds(User);
  // The three counts take 1, 2 and 4 bytes, so a UseCount above 255 or a DayCount above 65535
  // stops the request. The data blocks follow in the same order as their counts, after the report
  // data.
  p.Number(static_cast<uint64_t>(std::max(Rep.UseCount, 0)), 1)
      .Number(static_cast<uint64_t>(std::max(Rep.DayCount, 0)), 2)
      .Number(static_cast<uint64_t>(std::max(Rep.ExtCount, 0)), 4)
      .Raw(Rep.ReportData)
      .Raw(Rep.UseData)
      .Raw(Rep.DayData)
      .Raw(Rep.ExtData);
  const bool isBuilt = p.IsBuilt() && Rep.UseCount >= 0 && Rep.DayCount >= 0 && Rep.ExtCount >= 0;
  const std::string summary = "use=" + std::to_string(Rep.UseCount) + " day=" + std::to_string(Rep.DayCount);
  return Send(RowOf(0x01), isBuilt, p.Hex(), summary, [&Answer](const std::string& data, std::string& tail) {
    // The monitor data are 74 hex digits, that is 37 bytes. A longer answer is cut to them, a
    // shorter one is rejected and Answer keeps its value.
    const std::string monitor = data.substr(0, 74);
    if (monitor.size() != 74 || !IsHexText(monitor)) return kBusinessBadAnswer;
    Answer = monitor;
    tail = Gbk("监控数据") + std::to_string(monitor.size()) + Gbk("字符");
    return 0;
  });
}

int TaxBusinessClient::NetGetMonitorInfo(const TUserMacTime& User, std::string& Answer) {
  PayloadBuilder p = WithIds(User);
  return Send(RowOf(0x03), p.IsBuilt(), p.Hex(), {}, [&Answer](const std::string& data, std::string& tail) {
    // The same 74-digit rule as in NetDeclareSummary; the two readers should change together.
    const std::string monitor = data.substr(0, 74);
    if (monitor.size() != 74 || !IsHexText(monitor)) return kBusinessBadAnswer;
    Answer = monitor;
    tail = Gbk("监控数据") + std::to_string(monitor.size()) + Gbk("字符");
    return 0;
  });
}

int TaxBusinessClient::NetGetAuthInfo(const TUserMacTime& User, const std::string& InvCode, const std::string& InvNo,
                                      std::string& Answer, const std::string& CheckCode, const std::string& Amount,
                                      const std::string& InvDate, const std::string& MacNo) {
  PayloadBuilder p;
  // The fields have fixed widths and no separators, so their order matters. The date must be
  // digits, and its 8 characters fill the 4 bytes exactly.
  p.Id(User.CompNo)
      .Code(InvCode)
      .Number(InvNo, 4)
      .Id(MacNo)
      .DigitField(InvDate, 4)
      .Number(Amount, 4)
      .DigitField(CheckCode, 10);
  const std::string summary = base::text::TrimBlanks(InvCode) + " " + base::text::TrimBlanks(InvNo);
  return Send(RowOf(0x31), p.IsBuilt(), p.Hex(), summary, [&Answer](const std::string& data, std::string& tail) {
    // The server's text without the cipher's padding: the check form shows
    // it to the operator as it is.
    Answer = Unpadded(data);
    // The length is logged from the data before trimming, so it can be larger than that of Answer.
    tail = Gbk("长度") + std::to_string(data.size());
    return 0;
  });
}

int TaxBusinessClient::NetGetNotice(const TUserMacTime& User, std::string& Notice) {
  PayloadBuilder p;
  p.Id(User.CompNo);
  return Send(RowOf(0x43), p.IsBuilt(), p.Hex(), {}, [&Notice](const std::string& data, std::string& tail) {
    // The notice is handed over as received, so block padding at its end is still there.
    Notice = data;
    tail = Gbk("长度") + std::to_string(data.size());
    return 0;
  });
}

int TaxBusinessClient::NetYanJiuNotice(const TUserMacTime& User, const TInvTotData& Tot, const std::string& Records) {
  PayloadBuilder p;
  // The totals are texts that Number parses. One that is not a number or exceeds its width, such
  // as 65536 in two bytes, stops the whole request.
  p.Id(User.CompNo)
      .Id(User.CardNo)
      .Id(User.MacNo)
      .Number(Tot.InvoiceNum, 4)
      .Number(Tot.RetreatNum, 2)
      .Number(Tot.InvalidNum, 2)
      .Number(Tot.RollCount, 2)
      .Raw(Records);
  const std::string summary =
      "rolls=" + base::text::TrimBlanks(Tot.RollCount) + " invoices=" + base::text::TrimBlanks(Tot.InvoiceNum);
  return Send(RowOf(0x46), p.IsBuilt(), p.Hex(), summary, NothingRead);
}

int TaxBusinessClient::NetReadClock(const TUserMacTime& User, TDateTime& ServerTime) {
  PayloadBuilder p;
  // The fixed tail is 4 + 36 = 40 hex digits, that is 20 bytes.
  p.Id(User.CompNo).Id(User.CardNo).Id(User.MacNo).Raw("FFFF" + std::string(36, '0'));
  return Send(RowOf(0x51), p.IsBuilt(), p.Hex(), {}, [&ServerTime](const std::string& data, std::string& tail) {
    const std::string digits = data.substr(0, 14);
    // The digit test comes before the parts are cut out, because std::stoi throws on text without
    // digits.
    if (digits.size() != 14 || !IsDigitText(digits)) return kBusinessBadAnswer;
    const auto field = [&digits](size_t at, size_t n) { return std::stoi(digits.substr(at, n)); };
    TDateTime value = 0;
    // Fourteen digits may still name no real moment, such as month 13. ServerTime is then left as
    // it was.
    if (!base::time::EncodeDateTime(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2),
                                    value)) {
      return kBusinessBadAnswer;
    }
    ServerTime = value;
    tail = digits.substr(0, 4) + "/" + digits.substr(4, 2) + "/" + digits.substr(6, 2) + " " + digits.substr(8, 2) +
           ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2);
    return 0;
  });
}

int TaxBusinessClient::NetSurrenderInv(const TUserMacTime& User, const THandoutInvoice& Roll) {
  PayloadBuilder p;
  p.Id(User.CompNo).Id(User.CardNo).Code(Roll.InvCode).Number(Roll.BeginNo, 4).Number(Roll.EndNo, 4);
  return Send(RowOf(0x53), p.IsBuilt(), p.Hex(), RollSummary(Roll), NothingRead);
}

int TaxBusinessClient::NetSendInvState(const TUserMacTime& User, const TInvDatas& Datas) {
  PayloadBuilder p = WithIds(User);
  // The count says how many records follow, so it is taken from the records.
  p.Number(Datas.Items.size(), 4);
  for (const TInvPrtData& inv : Datas.Items) {
    // Each record has 1 + 10 + 4 + 7 + 1 = 23 bytes. One invoice with an unusable code or number
    // makes the whole request fail, so no partial list is sent.
    p.Raw("AA").Code(inv.InvCode).Number(inv.InvNo, 4).DigitField(DateTimeDigits(inv.InvDateTime), 7).Raw("00");
  }
  std::string summary = Gbk("张数") + std::to_string(Datas.Items.size());
  if (!Datas.Items.empty()) summary += Gbk(" 第一张票号") + Datas.Items.front().InvNo;
  return Send(RowOf(0x69), p.IsBuilt(), p.Hex(), summary, NothingRead);
}

int TaxBusinessClient::NetDownloadInvDetail(const TUserMacTime& User, const THandoutInvoice& Range) {
  // Cleared first, so that after a failure the caller does not find the rows of an earlier
  // download here.
  m_server.NetAnswerData.clear();
  PayloadBuilder p = WithIds(User);
  p.Code(Range.InvCode).Number(Range.BeginNo, 4).Number(Range.EndNo, 4);
  return Send(RowOf(0x71), p.IsBuilt(), p.Hex(), RollSummary(Range),
              [this](const std::string& data, std::string& tail) {
                m_server.NetAnswerData = data;
                tail = Gbk("长度") + std::to_string(data.size());
                return 0;
              });
}

int TaxBusinessClient::NetChangeName(const TUserMacTime& User, std::string& NewName) {
  PayloadBuilder p = WithIds(User);
  return Send(RowOf(0x72), p.IsBuilt(), p.Hex(), {}, [&NewName](const std::string& data, std::string& tail) {
    // The name is taken from the first 400 bytes, or from fewer if the answer is shorter. There is
    // no further check, so an empty name is accepted too.
    NewName = base::text::TrimBlanks(data.substr(0, 400));
    tail = NewName;
    return 0;
  });
}

int TaxBusinessClient::NetChangeLimit(const TUserMacTime& User, int& NewLimit) {
  // The limit reads 0 unless the server's answer is accepted, so callers must look at the return
  // value to tell a failure from a real 0.
  NewLimit = 0;
  PayloadBuilder p = WithIds(User);
  p.Raw(std::string(20, '0'));
  return Send(RowOf(0x73), p.IsBuilt(), p.Hex(), {}, [&NewLimit](const std::string& data, std::string& tail) {
    const std::string digits = data.substr(0, 8);
    if (digits.size() != 8 || !IsHexText(digits)) return kBusinessBadAnswer;
    const unsigned long value = std::stoul(digits, nullptr, 16);
    // Eight hex digits can exceed an int: "7FFFFFFF" is the largest value taken, and "80000000" is
    // rejected instead of turning negative.
    if (value > static_cast<unsigned long>(std::numeric_limits<int>::max())) return kBusinessBadAnswer;
    NewLimit = static_cast<int>(value);
    tail = std::to_string(NewLimit);
    return 0;
  });
}

}  // namespace desk
