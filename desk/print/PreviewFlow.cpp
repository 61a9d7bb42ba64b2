/*
 * Works out what an invoice preview must show to match the paper, and which texts the paper cuts.
 * FitToPaper finds the print item behind each label through a table such as GeneralPaperLabels,
 * fits the text to it and collects the cuts, which PaperCutsMessage turns into one warning.
 * PreviewFlow supplies the staged invoice, layout and settings through a data module it holds by
 * reference, so that module must outlive it.
 */
#include "print/PreviewFlow.h"

#include <algorithm>
#include <cctype>

#include "config/Settings.h"
#include "data/dmMain.h"
#include "text/Gbk.h"
#include "text/GbkText.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

// The number after a line label's stem ("lbItem3" of "lbItem": 3); 0 when
// `name` is no label of that stem.
int LineOfLabel(std::string_view name, std::string_view stem) {
  // A name equal to the stem has no number and gives 0, and so does "lbItem0": callers take only
  // results above 0 as a line label.
  if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem) return 0;
  int line = 0;
  for (const char c : name.substr(stem.size())) {
    // The limit is tested before the next digit is added, so the number stays below 1000 and
    // cannot overflow. "lbItem12" goes through 1 to 12.
    if (std::isdigit(static_cast<unsigned char>(c)) == 0 || line > 99) return 0;
    line = line * 10 + (c - '0');
  }
  return line;
}

const PaperLabel* PaperLabelOf(std::string_view name, std::span<const PaperLabel> labels) {
  for (const PaperLabel& label : labels) {
    if (label.isLineStem ? LineOfLabel(name, label.label) > 0 : name == label.label) return &label;
  }
  return nullptr;
}

// The most of a cut-off text the warning quotes, so that the box stays
// readable.
constexpr int kQuotedBytes = 40;

}  // namespace

PaperTexts FitToPaper(const std::map<std::string, std::string>& texts, std::span<const PaperLabel> labels,
                      const PaperItems& items) {
  PaperTexts paper;
  for (const auto& [name, text] : texts) {
    // The entry is made before the item is looked up, so a label without a printed item keeps its
    // full text and scale 1.
    PaperText& shown = paper.labels[name];
    shown.text = text;
    const PaperLabel* label = PaperLabelOf(name, labels);
    if (label == nullptr) continue;
    const PrintItemRow* row = items.Find(label->field);
    if (row == nullptr && !label->otherField.empty()) row = items.Find(label->otherField);
    if (row == nullptr) continue;
    const FittedText fitted = FitItemValue(*row, items.rowHeightMm, text);
    shown.text.clear();
    // Collects the lines without the added line breaks, so its length tells how many bytes of the
    // text reach the paper.
    std::string printed;
    for (const std::string& line : fitted.lines) {
      if (!shown.text.empty()) shown.text += '\n';
      shown.text += line;
      printed += line;
    }
    // An item without a font size counts as size 10: text fitted at 8 gets scale 0.8. A size of
    // zero or less leaves the scale at 1 and avoids the division.
    const double size = row->FontSize.value_or(10);
    if (size > 0) shown.scale = fitted.fontSize / size;
    if (!fitted.isWhole) {
      const std::string item = row->FieldDescript.empty() ? row->FieldName : row->FieldDescript;
      // With 24 of 30 bytes printed, the last 6 are reported. The limit keeps substr from throwing
      // should the printed lines be longer than the text.
      paper.cuts.push_back({item, text.substr(std::min(printed.size(), text.size()))});
    }
  }
  return paper;
}

std::string PaperCutsMessage(const std::vector<PaperCut>& cuts) {
  if (cuts.empty()) return {};
  using base::text::Gbk;
  std::string message = Gbk("以下内容超出打印项目的范围，发票上打印不全：");
  for (const PaperCut& cut : cuts) {
    std::string rest = cut.leftOff;
    std::string quoted;
    base::text::TakeHeadWithin(kQuotedBytes, rest, quoted);
    // Text still left in `rest` means the quote is shortened, and the ellipsis says so.
    if (!rest.empty()) quoted += Gbk("……");
    message += "\n" + cut.item + Gbk("：其后的“") + quoted + Gbk("”不能打印");
  }
  message += "\n" + Gbk("请在发票打印设置中调整该项目的宽度或字体！");
  return message;
}

std::span<const PaperLabel> GeneralPaperLabels() {
  // The payer and the taxpayer print whole in one item each; the remarks a
  // line each, or the memo whole where the layout prints that instead.
  static constexpr PaperLabel kLabels[] = {
      {"lbItem", "ItemCName", true},   {"LBUNIT", "Item_Unit", true},
      {"lbPayUser1", "Customer"},      {"lbCompname1", "Comp_Name"},
      {"lbTransMoney", "Trans_Money"}, {"lbTaxNo", "Tax_NO"},
      {"lbCheckCode", "Check_Code"},   {"lbMark1", "String11", false, "Memo1"},
      {"lbmark2", "String12"},         {"lbmark3", "String13"},
      {"lbUserName", "UserName"},      {"LbPayee", "payee"},
  };
  // The table is static, so the returned span stays valid after the call.
  return kLabels;
}

PreviewFlow::PreviewFlow(TDm_Tax& dm) : m_dm(dm), m_dataRoot(dm.StartDir()), m_store(dm) {}

// Reads the settings on each call, so a change saved while a preview is open takes effect.
bool PreviewFlow::IsNumPriceSwapped() const { return Settings(m_dataRoot).Read(settings::kNumPrice) != 0; }

PrintResult PreviewFlow::LayoutPaper(int tradeType, double& pageLengthMm, double& pageWidthMm) {
  return ReadLayoutPaper(m_dm, tradeType, pageLengthMm, pageWidthMm);
}

std::string PreviewFlow::StagedJobName() {
  const StagedPreviewInvoice staged = m_store.Read();
  return staged.hasHead ? staged.head.invCode + "-" + staged.head.invoiceNo : std::string();
}

}  // namespace desk
