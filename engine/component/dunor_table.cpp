// TDunorTable: where the in-memory table comes from (a file, field
// definitions, a clone source, a caller's stream), and writing it back.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "DunorConst.h"
#include "DunorTbl.h"
#include "component/record_view.h"
#include "rtl/cp1251.h"
#include "server/store_table.h"

namespace {

uint8_t EngineType(const TFieldDef& d) {
  switch (d.DataType) {
    case ftString: return d.Size > 35 ? dtString : dtSmallStr;
    case ftSmallint:
    case ftWord: return dtSmallInt;
    case ftInteger: return dtInteger;
    case ftLargeint: return dtInt64;
    case ftBoolean: return dtBoolean;
    case ftFloat: return dtDouble;
    case ftCurrency: return dtCurrency;
    case ftDate: return dtDate;
    case ftTime: return dtTime;
    case ftDateTime: return dtDateTime;
    case ftAutoInc: return dtAutoInc;
    case ftBlob: return dtBLOB;
    case ftMemo: return dtMemo;
    case ftFmtMemo: return dtFmtMemo;
    case ftGraphic: return dtGraphic;
    default: return dtUnknown;
  }
}

}  // namespace

// --- loading (TDunorDataset) -------------------------------------------------

std::unique_ptr<TDunorCursor> TDunorDataset::FreshTable() {
  auto fresh = std::make_unique<TDunorCursor>();
  fresh->OnDestroyRecordData = [this](void** data) {
    if (OnDestroyRecordData) OnDestroyRecordData(*this, data);
  };
  if (OnCallback) fresh->OnProgress = [this](int percent) { OnCallback(*this, percent); };
  return fresh;
}

void TDunorDataset::TakeTable(std::unique_ptr<TDunorCursor> fresh, std::unique_ptr<dunor::StoreTable> serverTable) {
  // The buffers and the view refer to the table that goes now.
  ReleaseBuffers();
  view_->Clear();
  current_ = -1;
  activeEntry_ = nullptr;
  serverTable_ = std::move(serverTable);
  ownedCursor_ = std::move(fresh);
  cursor_ = ownedCursor_.get();
}

void TDunorDataset::LoadFromStream(rtl::TMemoryStream& stream, bool callerOwnsStream) {
  LoadCursor([&](TDunorCursor& fresh, std::string& error) {
    if (!callerOwnsStream) {
      stream.SetPosition(0);
      return fresh.ReadTable(stream, error);
    }
    // The image is read from a private copy: deciphering works in place and
    // counts offsets from the image's start; the caller's bytes stay as they were.
    const int64_t start = stream.Position();
    std::vector<uint8_t> bytes(stream.Memory() + std::min(start, stream.Size()), stream.Memory() + stream.Size());
    rtl::TMemoryStream copy(bytes);
    const bool ok = fresh.ReadTable(copy, error);
    stream.SetPosition(start + copy.Position());
    return ok;
  });
}

void TDunorDataset::LoadCursor(const std::function<bool(TDunorCursor& fresh, std::string& error)>& read) {
  // Read into a fresh table and take it only when the read succeeds: a
  // failed reload leaves the open table as it was.
  std::unique_ptr<TDunorCursor> fresh = FreshTable();
  fresh->Password = ownedCursor_ ? ownedCursor_->Password : std::string();
  if (auto* table = dynamic_cast<TDunorTable*>(this)) {
    if (!ownedCursor_) fresh->Password = rtl::Utf8ToAnsi(table->Password());
  }
  fresh->PartialOpen = PartialOpen;

  std::string error;
  if (!read(*fresh, error)) DatabaseError(DunorConst::SErrorOpeningTable + error);
  // A table read from a stream or a file is a table of files, also on a server's database.
  TakeTable(std::move(fresh), nullptr);
  if (!error.empty() && PartialOpen && OnPartialOpenMessage) OnPartialOpenMessage(error);
}

// --- TDunorTable -----------------------------------------------------------

TDunorTable::TDunorTable(std::string name) : TDunorDataset(std::move(name)) {}

TDunorTable::~TDunorTable() {
  // Clones of this table close and forget it, as on its removal.
  for (TDunorDataset* clone : std::vector<TDunorDataset*>(clones_)) {
    if (auto* t = dynamic_cast<TDunorTable*>(clone))
      t->SetCloneDS(nullptr);
    else
      clone->Close();
  }
  try {
    Close();
  } catch (...) {}
  if (TDunorDatabase* database = Database()) {
    database->UnregisterOpen(this);
    database->RemoveReference(this);
  }
  FreeData();
}

void TDunorTable::SetTableName(const std::string& name) {
  if (name == tableName_) return;
  Close();
  tableName_ = name;
  const TDunorLoadMode mode = name.empty() ? lmClear : lmFile;
  if (mode != loadMode_)
    SetLoadMode(mode);
  else if (mode == lmFile)
    cloneDS_ = nullptr;
}

void TDunorTable::SetLoadMode(TDunorLoadMode mode) {
  if (mode == loadMode_) return;
  Close();
  loadMode_ = mode;
}

void TDunorTable::SetCloneDS(TDunorDataset* source) {
  if (source) {
    cloneDS_ = source;
    if (loadMode_ != lmClone) SetLoadMode(lmClone);
  } else {
    Close();
    cloneDS_ = nullptr;
    SetLoadMode(lmClear);
  }
}

std::string TDunorTable::ServerTableName() const {
  std::string name = dunor::TableFileNamePart(tableName_);
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".d") == 0) name.resize(name.size() - 2);
  return name;
}

std::string TDunorTable::FullTableName() const {
  if (!Database() || dunor::TableFileNamePart(tableName_) != tableName_) return tableName_;
  return Database()->DatabasePath() + tableName_;
}

void TDunorTable::SetDatabase(TDunorDatabase* database) {
  TDunorDatabase* previous = Database();
  if (database == previous) return;
  TDunorDataset::SetDatabase(database);
  if (previous) previous->RemoveReference(this);
  if (!database) return;
  database->AddReference(this);
  if (!database->DatabasePath().empty() && !tableName_.empty()) tableName_ = dunor::TableFileNamePart(tableName_);
}

std::string TDunorTable::Password() const {
  if (Active() && cursor_) password_ = cursor_->Password;
  return rtl::AnsiToUtf8(password_);
}

void TDunorTable::SetPassword(const std::string& utf8) {
  // The previous password is the open table's, which may have come from
  // the known list or the prompt.
  if (!utf8.empty())
    DefaultSession().AddPassword(utf8);
  else
    DefaultSession().RemovePassword(Password());
  password_ = rtl::Utf8ToAnsi(utf8);
  if (Active() && cursor_) {
    cursor_->Password = password_;
    RaisePending(false);
  }
}

void TDunorTable::BuildEmptyTable() {
  if (FieldDefs.Count() == 0) DatabaseError(DunorConst::SNoFieldDefs);
  std::vector<TDunorField> fields;
  for (const TFieldDef& d : FieldDefs.Items()) {
    TDunorField f;
    f.FieldName = rtl::Utf8ToAnsi(d.Name);
    f.FieldType = EngineType(d);
    f.Size = static_cast<uint16_t>(std::clamp(d.Size, 0, 65535));
    fields.push_back(std::move(f));
  }
  // The image of the empty table comes from the writer, and is read back as
  // any other: the names reach the fields as a file would give them.
  TDunorCursor empty;
  empty.DefineFields(std::move(fields));
  rtl::TMemoryStream image;
  std::string error;
  if (empty.WriteTable(image, error) < 0) DatabaseError(error);
  LoadFromStream(image, false);
}

void TDunorTable::LoadData() {
  switch (loadMode_) {
    case lmClear: BuildEmptyTable(); break;
    case lmFile: {
      if (Database() && Database()->OnServer()) {
        std::string error;
        std::shared_ptr<dunor::HallStore> store = Database()->Store(error);
        if (!store) DatabaseError(DunorConst::SErrorOpeningTable + error);
        LoadFromServer(std::make_unique<dunor::StoreTable>(store, ServerTableName()), HeadOnly, OpenFromCopy);
        break;
      }
      const std::string name = FullTableName();
      struct stat st {};
      if (name.empty() || ::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        DatabaseError(DunorConst::ErrorOpeningFile(name));
      // Read a window at a time, never whole: the table costs its own
      // memory, not the file's as well.
      rtl::FileIdentity read;
      LoadCursor([&](TDunorCursor& fresh, std::string& error) {
        int ioError = 0;
        const bool ok = fresh.ReadTableFile(name, error, ioError, &read);
        if (ioError) DatabaseError(DunorConst::ErrorOpeningFile(name) + ": " + std::strerror(ioError));
        return ok;
      });
      // Saves back to this file check that no other program replaced it.
      ownedCursor_->OriginFile = rtl::AbsoluteFileName(name);
      ownedCursor_->OriginIdentity = read;
      break;
    }
    case lmClone: {
      if (!cloneDS_ || !cloneDS_->Active() || !cloneDS_->Cursor()) DatabaseError(DunorConst::SCloneNotActive);
      cloneDS_->AttachClone(this);
      cloneSource_ = cloneDS_;
      cursor_ = cloneDS_->Cursor();
      break;
    }
    case lmStream:
      if (!LoadingStream) DatabaseError(DunorConst::SNoLoadingStream);
      LoadFromStream(*LoadingStream, true);
      break;
  }
}

void TDunorTable::InternalClose() {
  TDunorDataset::InternalClose();
  if (cloneSource_) {
    cloneSource_->DetachClone(this);
    cloneSource_ = nullptr;
    cursor_ = nullptr;
  }
}

void TDunorTable::FreeData() {
  if (!cloneSource_) {
    ReleaseBuffers();
    serverTable_.reset();
    ownedCursor_.reset();
    cursor_ = nullptr;
  }
}

void TDunorTable::SaveChanges() {
  if (!HasChanges()) return;
  if (ServerTable()) return SaveTogether({this});
  std::string target;
  TDunorTable* source = nullptr;
  if (loadMode_ == lmFile) {
    target = FullTableName();
  } else if (loadMode_ == lmClone && (source = dynamic_cast<TDunorTable*>(cloneDS_)) != nullptr) {
    target = source->FullTableName();
  }
  if (target.empty()) return;
  SaveToFile(target);
  if (source && source->Active()) source->Rebuild(true);
}
