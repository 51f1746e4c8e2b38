// The windowed program: one per user, crash reports on, the main window over
// the backups of the user's application data.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/Application.h"
#include "app/CMainWnd.h"
#include "app/CMessageBox.h"
#include "app/CrashReport.h"
#include "app/DialogHost.h"
#include "app/LanguageStore.h"
#include "app/ModalDialogs.h"
#include "app/PreviewFiles.h"
#include "app/SingleInstance.h"
#include "app/StartFolder.h"
#include "app/UserConfig.h"
#include "engine/backup/BackupDiscovery.h"
#include "engine/platform/AppDataFolder.h"
#include "engine/platform/ProgramFolder.h"
#include "engine/session/BackupStore.h"
#include "engine/session/WorkFolders.h"

namespace {

// --version and --help are answered before Qt starts, so that they work where
// there is no display (a terminal over ssh, a package check). Empty when the
// window is meant.
std::optional<int> AnswerInfoArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "--") break;
    if (arg == "-V" || arg == "--version") {
      std::printf("fernquill %s\n", FERNQUILL_VERSION);
      return 0;
    }
    if (arg == "-h" || arg == "--help") {
      std::printf(
          "Usage: fernquill [BACKUP-FOLDER]\n"
          "Find and recover photos, messages, contacts, calls, notes and chats from phone backups.\n"
          "\n"
          "Without BACKUP-FOLDER the window lists the backups of\n"
          "$XDG_DATA_HOME/Apple Computer/MobileSync/backup/ (default ~/.local/share/...);\n"
          "given a backup folder, it scans that backup; given a folder of backups, it lists them.\n"
          "\n"
          "  -h, --help     Print this help and exit\n"
          "  -V, --version  Print the version and exit\n"
          "\n"
          "The command-line tool is fernquill-cli; see fernquill(1) and fernquill-cli(1).\n");
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = AnswerInfoArgument(argc, argv)) return *answered;
  // The skins live in a static library: its resources are registered by hand.
  Q_INIT_RESOURCE(skins);
  fq::app::InstallCrashReport();
  fq::app::Application app(argc, argv);
  app.setApplicationName(QStringLiteral("Fernquill"));
  // A skins folder beside the program overrides the packed skin file by file.
  QDir::setSearchPaths(QStringLiteral("skin"), {QFile::decodeName((fq::ProgramFolder() / "skins").c_str()),
                                                QStringLiteral(":/skins")});
  QFile style(QStringLiteral("skin:skin.qss"));
  if (style.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(style.readAll()));

  fq::app::LanguageStore texts(fq::ProgramFolder().string(), fq::app::UserConfigPath());
  fq::app::ModalDialogs dialogs(texts);

  QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) runtime = QDir::tempPath();
  fq::app::SingleInstance instance(runtime);
  switch (instance.claim()) {
    case fq::app::SingleInstance::Outcome::First:
      break;
    case fq::app::SingleInstance::Outcome::Raised:
      return 0;
    case fq::app::SingleInstance::Outcome::NoAnswer:
      dialogs.messageBox(nullptr, fq::app::kInformation, {}, QStringLiteral("Fernquill is running."),
                         QSize(350, 150));
      return 0;
  }

  // The store outlives the window: the scan that reads it belongs to the window.
  fq::WorkFolders folders(fq::RoamingAppDataFolder());
  const QStringList arguments = QCoreApplication::arguments();
  const std::filesystem::path given = arguments.size() > 1 ? arguments.at(1).toStdString() : std::string();
  fq::BackupStore store(folders, fq::app::ChooseBackupRoot(given, fq::BackupRoot(folders.appDataFolder())));
  int result = 0;
  {
    fq::app::CMainWnd window(texts, dialogs, store);
    QObject::connect(&instance, &fq::app::SingleInstance::raiseRequested, &window, [&window] {
      window.showNormal();
      window.raise();
      window.activateWindow();
    });
    window.show();
    // "fernquill FOLDER", as a file manager's "Open with" passes a backup
    // folder: that backup is scanned; a folder of backups is only listed.
    fq::BackupInfo givenBackup;
    if (!given.empty() && fq::ReadBackupFolder(given, givenBackup) == 0)
      window.openBackupFolder(arguments.at(1));
    result = app.exec();
  }
  fq::app::DeletePreviewFiles(folders.workFolder());
  return result;
}
