#pragma once

// The invoice a red-letter invoice reverses, looked up the same way by every
// entry form: the collector first, else the tax server's copy brought into
// the databases, then the stored invoice itself, which must be a normal
// invoice of the current trade type. The messages of a failed look-up are
// shown here; the form turns the outcome into its own fields.
#include <functional>
#include <string>

#include "data/InvoiceLookup.h"

namespace desk {

class CollectorSession;
class InvoiceUploader;
class TaxBusiness;
struct SessionState;

enum class RedLetterOutcome {
  Found,             // the original with its lines
  Cleared,           // it cannot be reversed; the form starts over
  ServerUnverified,  // the server refused the identity: the form keeps its fields
  NotFoundLocally,   // neither source brought it into the database
  WrongTradeType,    // stored, but of another trade type
  NotNormal,         // stored, but reversed or voided already
};

struct RedLetterLookup {
  RedLetterOutcome outcome = RedLetterOutcome::NotFoundLocally;
  std::string code;    // padded to 12
  std::string number;  // padded to 8
  StoredInvoice original;
};

// How the look-up speaks to the operator (GBK texts) and tells the form that
// the collector does not hold the invoice, before the server is asked.
struct RedLetterUi {
  std::function<void(const std::string& textGbk)> Warn;
  std::function<void(const std::string& textGbk)> Inform;
  std::function<void(const std::string& code, const std::string& numberText)> AskingServer;
};

class RedLetterOriginal {
 public:
  // `session` and `business` may be null: without the collector every
  // original is asked of the server, without the server none can be.
  RedLetterOriginal(SessionState& state, db::Database& mainDb, CollectorSession* session, TaxBusiness* business,
                    InvoiceUploader& uploader, RedLetterUi ui)
      : m_state(state),
        m_db(mainDb),
        m_session(session),
        m_business(business),
        m_uploader(uploader),
        m_ui(std::move(ui)) {}

  // The original of code and number as typed (blanks trimmed; both non-empty).
  RedLetterLookup Find(const std::string& codeText, const std::string& numberText);

 private:
  void Warn(const std::string& textGbk);
  void Inform(const std::string& textGbk);

  SessionState& m_state;
  db::Database& m_db;
  CollectorSession* m_session;
  TaxBusiness* m_business;
  InvoiceUploader& m_uploader;
  RedLetterUi m_ui;
};

}  // namespace desk
