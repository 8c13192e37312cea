// A hall for the programs' tests: the tables and templates of a cafe
// folder put onto a store as `dunor hall-init` puts them, a hall.conf that
// names it, and another station on the same store (a database of its own
// with zal and smena open) to change the hall behind the back of the
// station under test. Qt-free.
//
//   CafeFolder cafe;
//   auto store = std::make_shared<dunor::MemoryHallStore>();
//   CreateHallFromFolder(*store);
//   WriteHallConf(HallConfOf("cafe"));
//   OtherStation other(store);
//   other.AddLine(5, "Чай", 2);
#pragma once

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "rtl/memory_stream.h"
#include "schema.h"
#include "server/hall_config.h"
#include "server/hall_store.h"

// The nine tables and three templates of `dir` onto `store`, as a new hall.
inline void CreateHallFromFolder(dunor::HallStore& store, const std::string& dir = ".") {
  std::vector<std::unique_ptr<TDunorTable>> tables;
  dunor::HallContent content;
  for (const schema::TableSpec& spec : schema::Tables()) {
    auto t = std::make_unique<TDunorTable>();
    t->SetTableName(dir + "/" + spec.file);
    t->Open();
    std::string name = spec.file;
    name.resize(name.size() - 2);
    content.tables.push_back({name, t->Cursor()});
    tables.push_back(std::move(t));
  }
  for (const std::string& name : schema::TemplateFiles()) {
    rtl::TMemoryStream s;
    if (!s.LoadFromFile(dir + "/" + name)) throw std::runtime_error("cannot read " + name);
    content.templates.emplace_back(
        name, std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())));
  }
  std::string error;
  if (!store.CreateHall(content, error)) throw std::runtime_error(error);
}

inline dunor::HallConfig HallConfOf(const std::string& database, const std::string& server = "") {
  dunor::HallConfig c;
  std::string error;
  dunor::HallConfig::FromParams({"Server=" + server, "DatabaseName=" + database, "UserName=root", "Password="}, c,
                                error);
  return c;
}

// hall.conf in `dir`, readable by its owner alone unless `mode` says otherwise.
inline void WriteHallConf(const dunor::HallConfig& c, const std::string& dir = ".", mode_t mode = 0600) {
  const std::string path = dir + "/hall.conf";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : c.Params()) out << line << "\n";
  }
  ::chmod(path.c_str(), mode);
}

// Another station on the hall: zal and smena on a database of its own.
struct OtherStation {
  explicit OtherStation(std::shared_ptr<dunor::HallStore> store) {
    db.SetDriverName(vdnMySQL);
    db.Params() = {"Server=", "DatabaseName=hall", "UserName=", "Password="};
    db.SetStore(std::move(store));
    for (TDunorTable* t : {&zal, &smena, &menu}) t->SetDatabase(&db);
    zal.SetTableName("zal.d");
    smena.SetTableName("smena.d");
    menu.SetTableName("menu.d");
    zal.Open();
    smena.Open();
    menu.Open();
  }
  // A line of `kol` portions of `bname` at 10 each, saved.
  void AddLine(int stol, const std::string& bname, int kol, const std::string& type = "КУХНЯ") {
    zal.Refresh();
    zal.Append();
    zal.FieldByName("stol")->SetAsInteger(stol);
    zal.FieldByName("bname")->SetAsString(bname);
    zal.FieldByName("kol")->SetAsInteger(kol);
    zal.FieldByName("price")->SetAsFloat(10);
    zal.FieldByName("summ")->SetAsFloat(10.0 * kol);
    zal.FieldByName("type")->SetAsString(type);
    zal.FieldByName("garc")->SetAsString("Другой");
    zal.Post();
    zal.FlushChanges();
  }
  // Every line of table `stol` moved to smena, as one set.
  void Settle(int stol) {
    zal.Refresh();
    smena.Refresh();
    for (zal.First(); !zal.Eof();) {
      if (zal.FieldByName("stol")->AsInteger() != stol) {
        zal.Next();
        continue;
      }
      smena.Append();
      smena.SetRecordIdentity(zal.RecordIdentity());
      for (const std::string& f : schema::OrderLineFields())
        smena.FieldByName(f)->SetValue(zal.FieldByName(f)->Value());
      smena.Post();
      zal.Delete();
    }
    TDunorDataset::SaveTogether({&smena, &zal});
  }
  TDunorDatabase db;
  TDunorTable zal{"tZal"}, smena{"tSmena"}, menu{"tMenu"};
};
