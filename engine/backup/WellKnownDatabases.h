#pragma once
// File ids of the phone databases the category readers need; each id is the
// SHA-1 of the key in the comment beside it. A database's write-ahead log is
// stored as a file of its own, keyed by the database's key with "-wal".
#include <string_view>

namespace fq::wellknown {

inline constexpr std::string_view kSms =
    "3d0d7e5fb2ce288813306e4d4636395e047a3d28";  // HomeDomain-Library/SMS/sms.db
inline constexpr std::string_view kAddressBook =
    "31bb7ba8914766d4ba40d6dfb6113c8b614be442";  // HomeDomain-Library/AddressBook/AddressBook.sqlitedb
inline constexpr std::string_view kNotes =
    "ca3bc056d4da0bbf88b5fb3be254f3b7147e639c";  // HomeDomain-Library/Notes/notes.sqlite
inline constexpr std::string_view kNoteStore =
    "4f98687d8ab0d6d1a371110e6b7300f6e465bef2";  // AppDomainGroup-group.com.apple.notes-NoteStore.sqlite
inline constexpr std::string_view kCallHistory =
    "5a4935c78a5255723f707230a451d79c540d2741";  // HomeDomain-Library/CallHistoryDB/CallHistory.storedata
inline constexpr std::string_view kCallHistoryOld =
    "2b2b0084a1bc3a5ac8c27afdf14afb42c61a19ca";  // WirelessDomain-Library/CallHistory/call_history.db
inline constexpr std::string_view kWhatsAppShared =
    "7c7fba66680ef796b916b067077cc246adacf01d";  // AppDomainGroup-group.net.whatsapp.WhatsApp.shared-ChatStorage.sqlite
inline constexpr std::string_view kWhatsAppDocuments =
    "1b6b187a1b60b9ae8b720c79e2c67f472bab09c0";  // AppDomain-net.whatsapp.WhatsApp-Documents/ChatStorage.sqlite
inline constexpr std::string_view kPhotos =
    "12b144c0bd44f2b3dffd9186d3f9c05b917cee25";  // CameraRollDomain-Media/PhotoData/Photos.sqlite

// The logs of the databases above, in the same order.
inline constexpr std::string_view kSmsLog = "cd47480f213dba9bc38ee792775d17e3f5a73a59";
inline constexpr std::string_view kAddressBookLog = "a9aaf31e300bbb71f1602c65e27a29a6c85f98f8";
inline constexpr std::string_view kNotesLog = "12be33d156731173c5ec6ea09ab02f07a98179ed";
inline constexpr std::string_view kNoteStoreLog = "7dc1d0fa6cd437c0ad9b9b573ea59c5e62373e92";
inline constexpr std::string_view kCallHistoryLog = "c0339210e4f85752a4bedaaab45deb02da195e15";
inline constexpr std::string_view kCallHistoryOldLog = "401c463426d21b3522ba5d773023bf8ed4f86506";
inline constexpr std::string_view kWhatsAppSharedLog = "5c4d7de09390070f38417f9be6946bcc823e1b2f";
inline constexpr std::string_view kWhatsAppDocumentsLog = "427c88c5b3d978fc92a8511781c10d884015cfbe";
inline constexpr std::string_view kPhotosLog = "5be67ebea394dbff077ddf8bcc1e1f94b0d52dd7";

}  // namespace fq::wellknown
