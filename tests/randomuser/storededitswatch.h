#pragma once

// Checks that every edit lands on what it was begun on, in every form that stores what the user
// edits: the session's name and log folder, an interface's settings and signal list, a dashboard's
// name, the dashboards of a session and its widgets; the settings views and the status targets, the
// dashboard background. Around every action it reads what the session database and the settings file
// hold (StoredContent) and what each form names (FormScope). An item that changed must belong to
// what its form named when the edit that changed it began: for an edit typed (PendingEdits), what the
// form named at its first key, also when it is stored as the form moves on or a moment after it
// ended, in the next action; an editor that opens for its edit (the add field, a rename) begins it on
// what it was opened for, also when the typing and the Return come in one action after the page moved
// on: a name typed for one dashboard and accepted after the page moved on to another session stays
// with the first dashboard. Any other edit begins with the action's press or key: what the form named
// before the action, never what it names after it, so a value that lands on what the action opened
// is found. A value typed into a field of an interface and taken as the field was left must be
// stored, for that interface: one stored nowhere is found as well.
//
// What the user's action makes or removes as a whole (a session with its rows, a dashboard with its
// widgets) counts for the thing that holds it; sessions come and go in the list, which names none.
// The program fills what a form opens empty (the first dashboard of a session and the dashboard it
// shows, the built-in signals of an interface) in the action that opens it.
//
// A key of the settings file that changed must belong to what its form named before or after the
// action, or to what an edit pending when the action began was begun on: a target's name is stored
// as its field is left, by a press on another target's switch that leaves the keyboard where it was
// or later. The background the dashboard toolbar sets is stored by the toolbar's store a moment
// later, whatever shows by then: while that store holds a background the file does not, a change of
// the file's background is that store's pending edit.

#include "tests/randomuser/formscope.h"
#include "tests/randomuser/pendingedits.h"
#include "tests/randomuser/storedcontent.h"
#include "tests/support/machineload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>

class StoredEditsWatch
{
public:
    void before(QQuickWindow *window)
    {
        m_before = StoredContent::read();
        m_namedBefore = namedBy(window);
        // An action in a popup (a chooser, a dialog, a list) goes on with the edit begun by the
        // press that opened it.
        m_inPopup.reset();
        const QList<QQuickItem *> open = window ? ControlFinder::openPopupItems(window) : QList<QQuickItem *>();
        for (const OpenedPopup &popup : std::as_const(m_popups)) {
            if (!open.isEmpty() && popup.popup == ControlFinder::popupOf(open.constLast()))
                m_inPopup = popup;
        }
        m_pendingBefore = m_edits.pending();
        // An edit that ended in the last action may be stored a moment later, in this one.
        m_endedBefore = m_edits.endedInLastAction();
        if (const QString held = backgroundHeld(window);
            m_before && !held.isEmpty() && m_before->items.value({int(StoredContent::Kind::Background), StoredContent::background()}).content != held)
            m_pendingBefore << PendingEdits::Edit{nullptr, QStringLiteral("the dashboard toolbar's background store"),
                                                  StoredContent::Kind::Background, false, StoredContent::background(), held, false, {}};
    }

    /// Empty when every stored change belongs where its form says, else the first that does not.
    QString misplacedAfter(QQuickWindow *window)
    {
        m_after = StoredContent::read();
        const Named namedAfter = namedBy(window);
        m_edits.settle(window);
        followPopups(window);
        if (!m_before || !m_after)
            return {};
        const QSet<StoredContent::Thing> madeOrGone = wholeThingsMadeOrRemoved();
        QList<std::pair<int, QStringList>> keys = m_before->items.keys() + m_after->items.keys();
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (const auto &key : std::as_const(keys)) {
            const auto old = m_before->items.constFind(key);
            const auto now = m_after->items.constFind(key);
            const bool added = old == m_before->items.cend();
            const bool removed = now == m_after->items.cend();
            if (!added && !removed && old->content == now->content)
                continue;
            const StoredContent::Item &item = removed ? *old : *now;
            const QString misplaced = judge(item, added, removed, added ? QString() : old->content,
                                            removed ? QString() : now->content, namedAfter, madeOrGone);
            if (!misplaced.isEmpty())
                return misplaced;
        }
        return lostFieldEdit();
    }

    /// Whether a field's stored value is the text typed for it: a number of the same value, or the
    /// same text but for the blanks around it (as a script trims them, a byte order mark too).
    static bool storedAsTyped(const QJsonValue &stored, const QString &typed)
    {
        const auto trimmed = [](const QString &text) {
            const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xfeff); };
            qsizetype begin = 0;
            qsizetype end = text.size();
            while (begin < end && blank(text.at(begin)))
                ++begin;
            while (end > begin && blank(text.at(end - 1)))
                --end;
            return text.mid(begin, end - begin);
        };
        bool typedIsNumber = false;
        const double typedNumber = trimmed(typed).toDouble(&typedIsNumber);
        bool storedIsNumber = stored.isDouble();
        const double storedNumber = storedIsNumber ? stored.toDouble() : trimmed(stored.toString()).toDouble(&storedIsNumber);
        // "NaN" reads as a number that equals nothing, itself included: it is the same text then.
        if (typedIsNumber && storedIsNumber && typedNumber == storedNumber)
            return true;
        return stored.isString() && trimmed(stored.toString()) == trimmed(typed);
    }

    /// The names of the stored interfaces as read after the last action.
    QStringList names() const
    {
        QStringList names;
        if (m_after) {
            for (const StoredContent::Item &item : m_after->items) {
                if (item.kind == StoredContent::Kind::InterfaceSettings)
                    names << item.owner.constLast().mid(1);
            }
        }
        names.removeDuplicates();
        return names;
    }

private:
    using Named = QMap<FormScope::Form, StoredContent::Thing>;

    // A value typed into a field of an interface, once the field is left and has taken it, must be
    // stored for the interface the typing began in, a moment later at the latest: one stored nowhere
    // (dropped on its way) is found here, as a misplaced one is above. A field that still has the
    // keyboard (after a Return or an Escape) was not left; a text equal to the value shown (a default
    // the interface may not store) changes nothing; a later edit of the same field there speaks for
    // it; an interface removed or renamed meanwhile stores nothing of its own.
    QString lostFieldEdit() const
    {
        const QList<PendingEdits::Edit> ended = m_edits.endedInLastAction();
        for (auto edit = ended.cbegin(); edit != ended.cend(); ++edit) {
            if (!edit->governs(StoredContent::Kind::InterfaceSettings, false) || edit->field.isEmpty() || !edit->takes
                || !edit->takes(edit->text) || storedAsTyped(QJsonValue::fromVariant(edit->shown), edit->text)
                || visiblyRefused(*edit) || (edit->editor && edit->editor->hasActiveFocus()))
                continue;
            if (std::any_of(edit + 1, ended.cend(), [&edit](const PendingEdits::Edit &later) {
                    return later.field == edit->field && later.begunOn == edit->begunOn;
                }))
                continue;
            std::optional<QJsonValue> stored;
            const auto storedOrGone = [&edit, &stored] {
                stored = storedField(edit->begunOn, edit->field);
                return !stored || storedAsTyped(*stored, edit->text);
            };
            if (MachineLoad::waitFor(storedOrGone, 3000))
                continue;
            return QStringLiteral("the value typed into %1 (\"%2\") was taken as the field was left, and the settings "
                                  "(com_interfaces) of %3 hold %4 instead")
                .arg(edit->editorName, shortened(edit->text), StoredContent::describe(edit->begunOn, m_after->sessionNames),
                     stored->isUndefined() ? QStringLiteral("no value for it") : jsonValue(*stored));
        }
        return {};
    }

    // The reason shown under the field for a text it did not take.
    static bool visiblyRefused(const PendingEdits::Edit &edit)
    {
        for (const QQuickItem *item = edit.editor; item; item = item->parentItem()) {
            if (item->property("fieldId").isValid())
                return item->property("refused").toBool();
        }
        return false;
    }

    // A field of an interface as stored (undefined where it has none); nothing where the interface is not stored.
    static std::optional<QJsonValue> storedField(const StoredContent::Thing &interface, const QString &field)
    {
        const std::optional<StoredContent::Snapshot> now = StoredContent::read();
        if (!now)
            return QJsonValue(QJsonValue::Undefined);
        const auto item = now->items.constFind({int(StoredContent::Kind::InterfaceSettings), interface});
        if (item == now->items.cend())
            return std::nullopt;
        const QJsonObject settings = QJsonDocument::fromJson(item->content.mid(item->content.indexOf(QLatin1Char('{'))).toUtf8()).object();
        return settings.value(field);
    }

    // A popup open in the window, with what the forms named when the edit that opened it began.
    struct OpenedPopup
    {
        QPointer<QObject> popup;
        Named editBegunOn;
        bool modal = false;
    };

    void followPopups(QQuickWindow *window)
    {
        m_popups.removeIf([](const OpenedPopup &popup) { return !popup.popup || !popup.popup->property("visible").toBool(); });
        if (!window)
            return;
        for (QQuickItem *item : ControlFinder::openPopupItems(window, ControlFinder::PopupState::Shown)) {
            QObject *popup = ControlFinder::popupOf(item);
            if (std::none_of(m_popups.cbegin(), m_popups.cend(), [popup](const OpenedPopup &known) { return known.popup == popup; }))
                m_popups << OpenedPopup{popup, m_inPopup ? m_inPopup->editBegunOn : m_namedBefore, popup->property("modal").toBool()};
        }
    }

    Named namedBy(QQuickWindow *window) const
    {
        Named named;
        for (FormScope::Form form : {FormScope::Form::Session, FormScope::Form::Interface, FormScope::Form::Dashboard,
                                     FormScope::Form::Settings, FormScope::Form::Background})
            named.insert(form, FormScope::named(window, form, m_edits.lastInput()));
        return named;
    }

    // The background the dashboard toolbar's store holds, as the settings file would hold it; empty
    // while the dashboard page is not made.
    static QString backgroundHeld(QQuickWindow *window)
    {
        auto *view = window ? window->findChild<QQuickItem *>(QStringLiteral("dashboardView")) : nullptr;
        const QObject *rootStore = view && view->parentItem() ? view->parentItem()->property("store").value<QObject *>() : nullptr;
        const QObject *store = rootStore ? rootStore->property("backgroundStore").value<QObject *>() : nullptr;
        if (!store)
            return {};
        return StoredContent::detail::backgroundText(store->property("mode"), store->property("color"), store->property("imageSource"));
    }

    static bool inSettingsFile(StoredContent::Kind kind)
    {
        return kind == StoredContent::Kind::Setting || kind == StoredContent::Kind::StatusTarget
            || kind == StoredContent::Kind::Background;
    }

    // The sessions, interfaces, dashboards and widgets that the action made or removed.
    QSet<StoredContent::Thing> wholeThingsMadeOrRemoved() const
    {
        using StoredContent::Kind;
        QSet<StoredContent::Thing> things;
        const auto collect = [&things](const StoredContent::Snapshot &from, const StoredContent::Snapshot &missingIn) {
            for (const StoredContent::Item &item : from.items) {
                const bool whole = item.kind == Kind::SessionName || item.kind == Kind::InterfaceSettings
                    || item.kind == Kind::DashboardName || item.kind == Kind::Widget;
                if (whole && !missingIn.has(item.kind, item.owner))
                    things.insert(item.owner);
            }
        };
        collect(*m_before, *m_after);
        collect(*m_after, *m_before);
        return things;
    }

    // Part of a thing made or removed as a whole: a dashboard's widgets, an interface's signal list.
    static bool partOfWhole(const StoredContent::Item &item, const QSet<StoredContent::Thing> &madeOrGone)
    {
        using StoredContent::Kind;
        const bool whole = item.kind == Kind::SessionName || item.kind == Kind::InterfaceSettings
            || item.kind == Kind::DashboardName || item.kind == Kind::Widget;
        for (qsizetype length = item.owner.size() - (whole ? 1 : 0); length > 0; --length) {
            if (madeOrGone.contains(item.owner.mid(0, length)))
                return true;
        }
        return false;
    }

    // What the program stores of its own as a form opens something empty.
    bool filledAsOpened(const StoredContent::Item &item, bool added, const QString &before) const
    {
        using StoredContent::Kind;
        if ((item.kind == Kind::SignalList || item.kind == Kind::ActiveDashboard) && !added)
            return before.isEmpty();
        if (item.kind == Kind::DashboardName && added) {
            const StoredContent::Thing session = StoredContent::holder(item.owner);
            return std::none_of(m_before->items.cbegin(), m_before->items.cend(), [&session](const StoredContent::Item &other) {
                return other.kind == Kind::DashboardName && StoredContent::holder(other.owner) == session;
            });
        }
        return false;
    }

    QString judge(const StoredContent::Item &item, bool added, bool removed, const QString &before, const QString &after,
                  const Named &namedAfter, const QSet<StoredContent::Thing> &madeOrGone) const
    {
        if ((added || removed) && partOfWhole(item, madeOrGone))
            return {};
        // What is added or removed belongs to what holds it.
        const StoredContent::Thing target = added || removed ? StoredContent::holder(item.owner) : item.owner;
        if (target.isEmpty())
            return {};
        // The edits that could land in this action: those pending as it began, and those begun and
        // accepted in it in an editor opened before.
        const QList<PendingEdits::Edit> landing = m_pendingBefore + m_edits.endedInLastAction();
        // A dashboard added becomes the one its session shows: that session is where the add was
        // begun, whatever the form names by the time it is accepted.
        if (item.kind == StoredContent::Kind::ActiveDashboard && !added && !removed
            && std::any_of(landing.cbegin(), landing.cend(), [&target](const PendingEdits::Edit &edit) {
                   return edit.governs(StoredContent::Kind::DashboardName, true) && StoredContent::within(target, edit.begunOn);
               }))
            return {};
        // A store of an edit that ended in the last action, on what that edit was begun on; it does
        // not bind other changes of the kind, which the action itself may make.
        if (!removed && std::any_of(m_endedBefore.cbegin(), m_endedBefore.cend(), [&](const PendingEdits::Edit &edit) {
                return edit.governs(item.kind, added) && StoredContent::within(target, edit.begunOn);
            }))
            return {};
        const FormScope::Form form = FormScope::formOf(item.kind);
        const StoredContent::Thing namedBefore = m_namedBefore.value(form);
        const StoredContent::Thing named = namedAfter.value(form);
        QList<PendingEdits::Edit> edits = landing;
        edits.removeIf([&](const PendingEdits::Edit &edit) { return removed || !edit.governs(item.kind, added); });
        if (inSettingsFile(item.kind)) {
            if (StoredContent::within(target, namedBefore) || StoredContent::within(target, named)
                || std::any_of(edits.cbegin(), edits.cend(),
                               [&target](const PendingEdits::Edit &edit) { return StoredContent::within(target, edit.begunOn); }))
                return {};
        } else if (edits.isEmpty() && !removed) {
            // The action's own edit began with it, or with the press that opened the popup it went
            // on in (beside a popup that is not modal, the press may also have gone to the page):
            // what the form named then, not what it names after the action, unless the program
            // filled what the action opened.
            const StoredContent::Thing popupBegunOn = m_inPopup ? m_inPopup->editBegunOn.value(form) : StoredContent::Thing();
            if ((m_inPopup && StoredContent::within(target, popupBegunOn))
                || ((!m_inPopup || !m_inPopup->modal) && StoredContent::within(target, namedBefore))
                || (named != namedBefore && StoredContent::within(target, named) && filledAsOpened(item, added, before)))
                return {};
        } else if (!removed) {
            for (const PendingEdits::Edit &edit : std::as_const(edits)) {
                if (StoredContent::within(target, edit.begunOn))
                    return {};
            }
            if (named != namedBefore && StoredContent::within(target, named) && filledAsOpened(item, added, before))
                return {};
        } else if (StoredContent::within(target, namedBefore) || StoredContent::within(target, named)) {
            return {};
        }
        const QHash<int, QString> &sessions = m_after->sessionNames.isEmpty() ? m_before->sessionNames : m_after->sessionNames;
        QHash<int, QString> allSessions = m_before->sessionNames;
        allSessions.insert(sessions);
        const QString what = QStringLiteral("%1 of %2 %3 (%4)")
                                 .arg(StoredContent::describe(item.kind), StoredContent::describe(item.owner, allSessions),
                                      added ? QStringLiteral("was added") : removed ? QStringLiteral("was removed") : QStringLiteral("changed"),
                                      changes(before, after));
        QString where = QStringLiteral("while the form named %1").arg(StoredContent::describe(namedBefore, allSessions));
        if (m_inPopup && m_inPopup->editBegunOn.value(form) != namedBefore)
            where += QStringLiteral(" (and %1 when the popup the action went to was opened)")
                         .arg(StoredContent::describe(m_inPopup->editBegunOn.value(form), allSessions));
        if (named != namedBefore)
            where += QStringLiteral(" and then %1").arg(StoredContent::describe(named, allSessions));
        for (const PendingEdits::Edit &edit : std::as_const(edits))
            where += QStringLiteral("; the edit in %1 (\"%2\") was begun on %3")
                         .arg(edit.editorName, shortened(edit.text), StoredContent::describe(edit.begunOn, allSessions));
        return QStringLiteral("%1 %2").arg(what, where);
    }

    static QString shortened(QString text)
    {
        text.replace(QLatin1Char('\n'), QStringLiteral(" | "));
        return text.size() > 80 ? text.left(77) + QStringLiteral("...") : text;
    }

    // The keys of settings that changed; the lines of a list that went and came; for a single line,
    // the old and the new value.
    static QString changes(const QString &before, const QString &after)
    {
        const QJsonObject oldObject = QJsonDocument::fromJson(before.mid(before.indexOf(QLatin1Char('{'))).toUtf8()).object();
        const QJsonObject newObject = QJsonDocument::fromJson(after.mid(after.indexOf(QLatin1Char('{'))).toUtf8()).object();
        if (!oldObject.isEmpty() || !newObject.isEmpty()) {
            QStringList keys = oldObject.keys() + newObject.keys();
            keys.removeDuplicates();
            QStringList changed;
            for (const QString &key : std::as_const(keys)) {
                if (oldObject.value(key) != newObject.value(key))
                    changed << QStringLiteral("%1: %2 -> %3").arg(key, jsonValue(oldObject.value(key)), jsonValue(newObject.value(key)));
            }
            if (!changed.isEmpty())
                return changed.join(QStringLiteral(", "));
        }
        const QStringList old = before.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList now = after.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (old.size() <= 1 && now.size() <= 1)
            return QStringLiteral("\"%1\" -> \"%2\"").arg(shortened(before), shortened(after));
        QStringList lines;
        for (const QString &line : old) {
            if (!now.contains(line) && lines.size() < 3)
                lines << QStringLiteral("- ") + shortened(line);
        }
        for (const QString &line : now) {
            if (!old.contains(line) && lines.size() < 6)
                lines << QStringLiteral("+ ") + shortened(line);
        }
        return QStringLiteral("%1 -> %2 lines: %3").arg(old.size()).arg(now.size()).arg(lines.join(QStringLiteral(", ")));
    }

    static QString jsonValue(const QJsonValue &value)
    {
        if (value.isUndefined())
            return QStringLiteral("(none)");
        return shortened(QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    }

    PendingEdits m_edits;
    std::optional<StoredContent::Snapshot> m_before;
    std::optional<StoredContent::Snapshot> m_after;
    Named m_namedBefore;
    QList<OpenedPopup> m_popups;
    std::optional<OpenedPopup> m_inPopup; // the popup on top as the action began, if any
    QList<PendingEdits::Edit> m_pendingBefore;
    QList<PendingEdits::Edit> m_endedBefore; // ended in the action before
};
