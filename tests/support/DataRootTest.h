#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "StagedInvoice.h"
#include "TempDir.h"
#include "data/dmMain.h"

namespace k7test {

// A fresh data root per test: an empty folder of its own with the main
// database created in it, as on a first start; nothing asks the operator.
class DataRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dm = std::make_unique<desk::TDm_Tax>(m_dir.Path().string() + "/", m_prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), desk::db::kDbOk) << m_dm->ErrorText();
  }
  void Exec(const std::string& sql, const desk::db::Params& params = {}) {
    ASSERT_GE(m_dm->ExeSQL(sql, params), 0) << m_dm->ADOConnect().LastError().text;
  }
  // Rows of a query as "a|b" texts, UTF-8.
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> rows;
    const int count = m_dm->OpenSQL(sql);
    for (int r = 0; r < count; ++r) {
      std::string row;
      for (size_t c = 0; c < m_dm->Run_Query.ColumnCount(); ++c) {
        if (c) row += "|";
        row += base::text::GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(static_cast<size_t>(r), c)));
      }
      rows.push_back(row);
    }
    return rows;
  }

  TempDir m_dir;
  NoPrompts m_prompts;
  std::unique_ptr<desk::TDm_Tax> m_dm;
};

}  // namespace k7test
