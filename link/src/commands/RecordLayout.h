#pragma once

// Answer records described as field lists: each row names the record member,
// its width on the wire and how it is written into the record, so a decoder
// is its table plus the few rules a table cannot say.

#include <array>
#include <string>

#include "commands/FieldCodec.h"

namespace k7cmd {

enum class FieldKind {
  Raw,        // the field's hex digits as they are
  Number,     // big-endian number as a decimal text
  ItemIndex,  // a tax item index: decimal, at least two digits
  Date,       // four BCD bytes YYYYMMDD
};

constexpr size_t kTaxItems = 6;
using ItemTexts = std::array<std::string, kTaxItems>;

template <class Record>
struct Field {
  FieldKind kind;
  size_t widthBytes;
  std::string Record::*text = nullptr;
  TDateTime Record::*date = nullptr;
  ItemTexts Record::*items = nullptr;  // all six entries, `widthBytes` each
};

std::string ItemIndexText(uint64_t value);

template <class Record>
std::string ReadText(AnswerReader& reader, const Field<Record>& field) {
  switch (field.kind) {
    case FieldKind::Raw:
      return reader.Hex(field.widthBytes);
    case FieldKind::ItemIndex:
      return ItemIndexText(reader.Number(field.widthBytes));
    default:
      return reader.NumberText(field.widthBytes);
  }
}

// Reads the fields in order. A field that does not decode stops the reading
// and leaves what was written before it; false then.
template <class Record, size_t N>
bool ReadFields(AnswerReader& reader, const std::array<Field<Record>, N>& layout, Record& record) {
  for (const Field<Record>& field : layout) {
    if (field.date != nullptr) {
      TDateTime value = reader.BcdDate();
      if (!reader.Ok()) return false;
      record.*field.date = value;
    } else if (field.items != nullptr) {
      ItemTexts& items = record.*field.items;
      for (std::string& item : items) {
        std::string value = ReadText(reader, field);
        if (!reader.Ok()) return false;
        item = std::move(value);
      }
    } else {
      std::string value = ReadText(reader, field);
      if (!reader.Ok()) return false;
      record.*field.text = std::move(value);
    }
  }
  return true;
}

}  // namespace k7cmd
