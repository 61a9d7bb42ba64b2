#include "print/PreviewFlow.h"

#include "config/Settings.h"
#include "data/dmMain.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

PreviewFlow::PreviewFlow(TDm_Tax& dm) : m_dm(dm), m_dataRoot(dm.StartDir()), m_store(dm) {}

bool PreviewFlow::IsNumPriceSwapped() const { return Settings(m_dataRoot).Read(settings::kNumPrice) != 0; }

PrintResult PreviewFlow::LayoutPaper(int tradeType, double& pageLengthMm, double& pageWidthMm) {
  return ReadLayoutPaper(m_dm, tradeType, pageLengthMm, pageWidthMm);
}

std::string PreviewFlow::StagedJobName() {
  const StagedPreviewInvoice staged = m_store.Read();
  return staged.hasHead ? staged.head.invCode + "-" + staged.head.invoiceNo : std::string();
}

}  // namespace desk
