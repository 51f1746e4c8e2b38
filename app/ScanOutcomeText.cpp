#include "app/ScanOutcomeText.h"

#include <QStringList>

#include "app/MessageFormat.h"
#include "app/WindowTexts.h"
#include "engine/session/LiveDeletedCount.h"

namespace fq::app {

OutcomeBanner ScanOutcomeBanner(const LanguageStore& texts, const ScanOutcome& outcome,
                                const ScanResults& results, const AppFileSplit& apps) {
  OutcomeBanner banner;
  switch (outcome.kind) {
    case ScanOutcomeKind::Finished:
      banner.title = MessageText(texts, "MSG0515");
      break;
    case ScanOutcomeKind::Cancelled:
      banner.title = MessageText(texts, "MSG0516");
      break;
    case ScanOutcomeKind::Failed:
      banner.title = MessageText(texts, "MSG0517");
      break;
  }
  size_t found = 0;
  size_t deleted = 0;
  QStringList notRead;
  for (const ScanCategory category : kScanCategories) {
    const LiveDeletedCount count = CountCategory(results, apps, category);
    found += count.live + count.deleted;
    deleted += count.deleted;
    if (const QString note = CategoryStatusNote(results, category); !note.isEmpty()) notRead << note;
  }
  QStringList parts;
  // A failed scan says why first: its counts are of what it read before.
  if (outcome.kind == ScanOutcomeKind::Failed) parts << QString::fromStdString(outcome.reason);
  parts << FormatMessage(MessageText(texts, "MSG0518"), {QString::number(found), QString::number(deleted)});
  if (!notRead.isEmpty())
    parts << FormatMessage(MessageText(texts, "MSG0519"), {notRead.join(QStringLiteral("; "))});
  banner.remark = parts.join(QLatin1Char(' '));
  return banner;
}

QString CategoryStatusNote(const ScanResults& results, ScanCategory category) {
  const auto found = results.status.find(category);
  if (found == results.status.end() || found->second.state == CategoryState::Read) return {};
  const std::string_view name = CategoryName(category);
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())) + QStringLiteral(": ") +
         QString::fromStdString(found->second.reason);
}

}  // namespace fq::app
