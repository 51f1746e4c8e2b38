// Any bytes as every phone database at once, read through the category
// readers from a file: the page cache, the library probes, the joins of
// messages, chats and contact names must end cleanly on them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "engine/categories/CallHistoryReader.h"
#include "engine/categories/ContactsReader.h"
#include "engine/categories/MessagesReader.h"
#include "engine/categories/NotesReader.h"
#include "engine/categories/WhatsAppReader.h"
#include "engine/sqlite/DatabaseFile.h"
#include "fuzz/MemoryFile.h"

namespace {

using fuzzing::MemoryFile;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MemoryFile file("fuzz-database", std::span<const uint8_t>(data, size));
  if (!file.ok()) return 0;
  const fq::DatabaseFile path(std::filesystem::path(file.path()), {});
  for (const bool newerThan11 : {false, true}) {
    fq::ConversationMap conversations;
    int64_t highest = 0;
    fq::readMessages(path, path, newerThan11, fq::ProgressState{}, conversations, highest);
    std::vector<fq::ContactRecord> contacts;
    fq::readContacts(path, newerThan11, contacts, highest);
    std::vector<fq::CallRecord> calls;
    fq::readCalls(path, path, newerThan11, calls);
  }
  std::vector<fq::NoteRecord> notes;
  fq::readNotes(path, notes);
  fq::WhatsAppChatMap chats;
  fq::readWhatsApp(path, chats);
  return 0;
}
