// fq-mkbackup: writes a backup folder from code. --demo writes the demo backup.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/backupbuilder/DemoBackup.h"

int main(int argc, char** argv) {
  CLI::App app{"Write a backup folder laid out as the desktop sync software writes it"};
  std::string folder;
  std::string manifest = "db";
  app.add_option("--demo", folder, "Write the demo backup into this folder")->required();
  app.add_option("--manifest", manifest, "Index format: db (Manifest.db) or mbdb (Manifest.mbdb)")
      ->check(CLI::IsMember({"db", "mbdb"}));
  int ios = 0;
  app.add_option("--ios", ios,
                 "Write the phone's databases in the layouts of this system: 4 (also 3), 5, 8, 13, 14 or 17")
      ->check(CLI::IsMember({3, 4, 5, 8, 13, 14, 17}));
  bool wal = false;
  app.add_flag("--wal", wal,
               "Keep messages, contacts and calls with write-ahead logs, as a phone leaves them between "
               "checkpoints; each log is a stored file of its own");
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  if (std::filesystem::exists(folder, ec) && !std::filesystem::is_empty(folder, ec)) {
    std::fprintf(stderr, "fq-mkbackup: %s is not empty; give a new or empty folder\n", folder.c_str());
    return 1;
  }
  const auto format =
      manifest == "mbdb" ? fq::builder::ManifestFormat::Mbdb : fq::builder::ManifestFormat::Db;
  std::string error;
  fq::builder::DemoOptions options;
  options.system = ios != 0 ? fq::builder::PhoneSystemOf(ios) : std::nullopt;
  options.wal = wal;
  if (!fq::builder::WriteDemoBackup(folder, format, &error, options)) {
    std::fprintf(stderr, "fq-mkbackup: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
