#pragma once

#include <string>

#include "core/OperatorUi.h"
#include "K7K8Link.h"
#include "core/SessionState.h"
#include "taxserver/InvoiceUploader.h"

// Voiding, without Qt: an issued invoice by code and number (the collector
// voids it, both databases get its void row, the void data go to the tax
// server) and the current blank invoice by number (the collector voids it,
// both databases get a void row, the next number moves on, pending uploads
// go). The void form fills the boxes and hands the voider what it shows.
//
// Exactly once: a void command is sent at most once per press. Only a clear
// refusal means "not voided"; any other answer is settled by asking the
// collector (the invoice read back, the current number), never by sending the
// void again. The next press reads the original back first, so an invoice the
// collector voided is refused as void and never voided twice.
namespace desk {

class CollectorSession;
class TDm_Tax;

// What the voider shows and asks (texts GBK) beyond the kit's boxes
// (caption "温馨提示") and its Yes/No question.
class VoidUi : public OperatorUi {
 public:
  // The form's status label, repainted at once.
  virtual void SetInfo(const std::string& text) = 0;
  // The staged invoice's preview of `tradeType` in void mode; true when the
  // operator confirmed. False too when no preview suits the type.
  virtual bool ShowVoidPreview(int tradeType) = 0;
  // The roll management form after the rolls were synchronised.
  virtual void ShowRollForm() = 0;
};

class InvoiceVoider {
 public:
  InvoiceVoider(TDm_Tax& dm, SessionState& state, CollectorSession& session, InvoiceUploader& uploader, VoidUi& ui)
      : m_dm(dm), m_state(state), m_session(session), m_uploader(uploader), m_ui(ui) {}

  // The issued invoice `invNo` of `invCode` (the boxes' texts). True when the
  // collector voided it (the form then closes).
  bool VoidIssued(const std::string& invCode, const std::string& invNo);
  // The blank invoice `invNo` of the current roll. True when the collector
  // voided it.
  bool VoidBlank(const std::string& invCode, const std::string& invNo);

 private:
  // Stages the original and shows its preview in void mode; true when the
  // operator confirmed. The collector's trade type is read again afterwards.
  bool ShowVoidPreview(const std::string& invCode, const std::string& invNo);
  // Stores the collector's record of a voided issued invoice in both
  // databases; false (shown) when it could not be read or stored.
  enum class Settled { Voided, NotVoided, Unknown };
  Settled ReadBackVoid(const std::string& invCode, const std::string& invNo, TInvPrtData& data);
  bool StoreVoided(TInvPrtData& data, const std::string& invCode, const std::string& invNo);
  // After an unclear blank void: whether the collector moved past `invNo`,
  // and then its void record.
  Settled SettleBlank(const std::string& invCode, int64_t invNo, std::string& checkCode, TDateTime& voidTime);

  TDm_Tax& m_dm;
  SessionState& m_state;
  CollectorSession& m_session;
  InvoiceUploader& m_uploader;
  VoidUi& m_ui;
};

// True for a status that is a clear refusal (the collector's own, or one
// raised before anything was sent); every other non-zero status leaves the
// command in doubt.
bool IsClearVoidRefusal(int status);

// True when `issuedAt` ("YYYY-MM-DD ..." or "YYYY/MM/DD ...") lies in the
// year and month of `macTime`.
bool IsSameMonth(const std::string& issuedAt, TDateTime macTime);

}  // namespace desk
