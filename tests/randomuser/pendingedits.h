#pragma once

// The edits a user has typed into a form and not yet accepted, each with what the form named when
// the edit began: a log folder typed without Return, a dashboard name in its rename or add field,
// the signal form, a session's new name, a field of an interface's settings. An editor that opens
// for its edit (a rename, the add field, the signal form) begins it where it was opened, or where the
// program last put its text in; a field that is always there, where the typing began. An edit counts
// from the first key that changes an editor's text and ends when the user accepts or leaves it (the
// editor closing; Return, Enter or Escape in a field that stays; leaving a field that stores on
// leaving), when the program puts other text into it, or when it is gone. The keys are seen on their
// way to the window, whoever sends them.

#include "tests/randomuser/controlfinder.h"
#include "tests/randomuser/formscope.h"
#include "tests/randomuser/storedcontent.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <functional>

class PendingEdits : public QObject
{
public:
    struct Edit
    {
        QPointer<QQuickItem> editor;
        QString editorName;
        StoredContent::Kind kind = StoredContent::Kind::SessionName;
        bool adds = false; // it adds an item (a dashboard) rather than changing one
        StoredContent::Thing begunOn;
        QString text; // the editor's text as the user left it
        bool storesOnLeaving = false;
        QByteArray openWhile; // the property of the editor or a holder of it that says it is open
        // For a field of an interface's settings whose value is stored as typed (not a secret the
        // keyring keeps): its id, whether the field takes a text (a refused one stores nothing) and
        // the value it showed as the typing began (its default where none is stored).
        QString field;
        std::function<bool(const QString &)> takes;
        QVariant shown;
        bool typedInAction = false; // keys went to it in the action under way

        /// Whether this edit, accepted, changes (or adds) the stored item of this kind.
        bool governs(StoredContent::Kind changed, bool added) const { return changed == kind && added == adds; }
    };

    PendingEdits() { qApp->installEventFilter(this); }
    ~PendingEdits() override { qApp->removeEventFilter(this); }
    PendingEdits(const PendingEdits &) = delete;
    PendingEdits &operator=(const PendingEdits &) = delete;

    /// The edits pending now.
    QList<Edit> pending() const { return m_pending; }

    /// The edits that ended in the last action: those pending before it, and those begun and ended
    /// within it (a name typed into the add field and accepted with Return, a field typed into and
    /// left with Tab). Each lands on what it was begun on, whatever the form names by then; a store
    /// that follows the end a moment later lands so in the next action.
    QList<Edit> endedInLastAction() const { return m_endedInAction; }

    /// The user's last press or key, for the forms that name what the user works in.
    FormScope::Input lastInput() const { return m_input; }

    /// After an action: the edits the user began in it join, and those that ended leave.
    void settle(QQuickWindow *window)
    {
        m_endedInAction.clear();
        for (const Begun &begun : std::as_const(m_begun)) {
            Edit edit = begun.edit;
            edit.text = textOf(edit.editor);
            // Typed and gone in one action: what was typed went with the editor.
            if (!edit.editor)
                edit.field.clear();
            const bool left = begun.edit.storesOnLeaving && begun.edit.editor && !begun.edit.editor->hasActiveFocus();
            if (begun.edit.editor && !begun.closed && isOpen(begun.edit) && edit.text != begun.textBefore && !left)
                m_pending << edit;
            else if (begun.closed || !begun.edit.editor || !isOpen(begun.edit) || left)
                m_endedInAction << edit;
        }
        m_begun.clear();
        m_pending.removeIf([this](const Edit &edit) {
            const bool ended = !edit.editor || m_closed.contains(edit.editor) || !isOpen(edit)
                || (edit.storesOnLeaving && !edit.editor->hasActiveFocus())
                || (!m_typedInto.contains(edit.editor) && textOf(edit.editor) != edit.text);
            if (ended)
                m_endedInAction << lastTyped(edit);
            return ended;
        });
        for (Edit &edit : m_pending) {
            edit.text = textOf(edit.editor);
            edit.typedInAction = false;
        }
        followOpenedEditors(window);
        m_closed.clear();
        m_typedInto.clear();
        m_keysTo.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Keys go to the window and from there to its focus item: seen once, at the window.
        auto *window = qobject_cast<QQuickWindow *>(watched);
        if (window && event->type() == QEvent::MouseButtonPress) {
            m_input = {window, FormScope::targetPressedAt(window, static_cast<QMouseEvent *>(event)->scenePosition()), false};
            return false;
        }
        if (!window || event->type() != QEvent::KeyPress)
            return false;
        m_input = {window, {}, true};
        QQuickItem *focused = window->activeFocusItem();
        std::optional<Edit> editor = editorOf(focused);
        if (!editor)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        // An editor that closes as it accepts or cancels says so itself: one left open (a name too
        // short to take) still holds the edit.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            if (editor->openWhile.isEmpty()) {
                m_closed << editor->editor.data();
                for (Begun &begun : m_begun) {
                    if (begun.edit.editor == editor->editor)
                        begun.closed = true;
                }
            }
            return false;
        }
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        m_keysTo << editor->editor.data();
        if (isPending(editor->editor)) {
            m_typedInto << editor->editor.data();
            for (Edit &edit : m_pending)
                edit.typedInAction = edit.typedInAction || edit.editor == editor->editor;
            return false;
        }
        for (const Begun &begun : std::as_const(m_begun)) {
            if (begun.edit.editor == editor->editor)
                return false;
        }
        const auto opened = std::find_if(m_opened.cbegin(), m_opened.cend(),
                                         [&editor](const Opened &opened) { return opened.editor == editor->editor; });
        const bool whereOpened = opened != m_opened.cend();
        editor->begunOn = whereOpened ? opened->on : FormScope::named(window, FormScope::formOf(editor->kind), m_input);
        m_begun << Begun{*editor, textOf(editor->editor), false, whereOpened};
        return false;
    }

private:
    struct Begun
    {
        Edit edit;
        QString textBefore;
        bool closed = false;
        bool whereOpened = false; // begun in an editor that opened for it, on what it opened for (else where typed)
    };

    // Where each editor that opens for its edit was opened, or last filled by the program.
    struct Opened
    {
        QPointer<QQuickItem> editor;
        StoredContent::Thing on;
        QString text;
    };

    void followOpenedEditors(QQuickWindow *window)
    {
        m_opened.removeIf([](const Opened &opened) {
            const std::optional<Edit> editor = editorNamed(opened.editor);
            return !editor || !isOpen(*editor);
        });
        if (!window)
            return;
        for (const char *name : {"renameField", "addNameField", "sessionNameTextField", "signalForm"}) {
            const std::optional<Edit> editor = editorNamed(window->findChild<QQuickItem *>(QLatin1String(name)));
            if (!editor || !isOpen(*editor))
                continue;
            const QString text = textOf(editor->editor);
            const auto opened = std::find_if(m_opened.begin(), m_opened.end(),
                                             [&editor](const Opened &opened) { return opened.editor == editor->editor; });
            if (opened == m_opened.end())
                m_opened << Opened{editor->editor, FormScope::named(window, FormScope::formOf(editor->kind)), text};
            else if (opened->text != text && !m_keysTo.contains(editor->editor))
                *opened = Opened{editor->editor, FormScope::named(window, FormScope::formOf(editor->kind)), text};
            else
                opened->text = text;
        }
    }

    bool isPending(const QQuickItem *editor) const
    {
        return std::any_of(m_pending.cbegin(), m_pending.cend(), [editor](const Edit &edit) { return edit.editor == editor; });
    }

    // The editors whose edits count, found from the input that has the focus: the input itself, or
    // the form that holds it where the form's fields are accepted together.
    static std::optional<Edit> editorOf(QQuickItem *input)
    {
        using StoredContent::Kind;
        if (!input || ControlFinder::kindOf(input) != ControlFinder::Kind::TextInput)
            return std::nullopt;
        if (std::optional<Edit> named = editorNamed(input))
            return named;
        for (QQuickItem *holder = input->parentItem(); holder; holder = holder->parentItem()) {
            if (holder->objectName() == QLatin1String("signalForm"))
                return editorNamed(holder);
            if (holder->objectName() == QLatin1String("configFieldsListView"))
                return interfaceField(input);
            // A status target's name, URL and request body are stored as their field is left; the
            // header typed beside its add button only with the button.
            static const QStringList targetFields = {QStringLiteral("nameField"), QStringLiteral("urlField"),
                                                     QStringLiteral("bodyTemplateArea")};
            if (holder->property("targetIdValue").isValid() && targetFields.contains(input->objectName()))
                return Edit{input, QStringLiteral("#%1 of a status target").arg(input->objectName()),
                            StoredContent::Kind::StatusTarget, false, {}, {}, true, {}};
        }
        return std::nullopt;
    }

    // An edit as the user left it: with the keys of the action that ended it, which its text as read
    // after the last action does not have; where its editor went with them, what was typed is not known.
    static Edit lastTyped(Edit edit)
    {
        if (edit.typedInAction && edit.editor)
            edit.text = textOf(edit.editor);
        else if (edit.typedInAction)
            edit.field.clear();
        edit.typedInAction = false;
        return edit;
    }

    // A field of the interface form, with the id of its row and what it takes: a spin box a whole
    // number within its bounds, a text field with a pattern a text that has it (blanks around either
    // do not count); a password is the keyring's.
    static Edit interfaceField(QQuickItem *input)
    {
        Edit edit{input, QStringLiteral("a field of #configFieldsListView"), StoredContent::Kind::InterfaceSettings,
                  false, {}, {}, true, {}, {}, {}, {}};
        const QQuickItem *row = input;
        const QQuickItem *spinBox = nullptr;
        for (; row && !row->property("fieldId").isValid(); row = row->parentItem()) {
            if (!spinBox && ControlFinder::inherits(row, "QQuickSpinBox"))
                spinBox = row;
        }
        if (!row || input->property("echoMode").toInt() != 0)
            return edit;
        edit.field = row->property("fieldId").toString();
        edit.shown = plain(row->property("initialValue"));
        edit.editorName = QStringLiteral("the field \"%1\" of #configFieldsListView").arg(edit.field);
        if (spinBox) {
            const qint64 from = spinBox->property("from").toLongLong();
            const qint64 to = spinBox->property("to").toLongLong();
            edit.takes = [from, to](const QString &text) {
                static const QRegularExpression whole(QStringLiteral("^[-+]?[0-9]+$"));
                bool inRange = false;
                const qint64 number = text.trimmed().toLongLong(&inRange);
                return whole.match(text.trimmed()).hasMatch() && inRange && number >= from && number <= to;
            };
            return edit;
        }
        const QString pattern = plain(row->property("options")).toMap().value(QStringLiteral("regex")).toString();
        edit.takes = [format = QRegularExpression(pattern)](const QString &text) {
            return format.pattern().isEmpty() || format.match(text.trimmed()).hasMatch();
        };
        return edit;
    }

    // A value of a QML property as C++ reads it: a script value as the variant it holds.
    static QVariant plain(const QVariant &value)
    {
        return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
    }

    static std::optional<Edit> editorNamed(QQuickItem *editor)
    {
        using StoredContent::Kind;
        if (!editor)
            return std::nullopt;
        const QString name = editor->objectName();
        const auto edit = [editor, &name](Kind kind, bool adds, bool storesOnLeaving, const char *openWhile) {
            return Edit{editor, QStringLiteral("#") + name, kind, adds, {}, {}, storesOnLeaving, openWhile};
        };
        if (name == QLatin1String("logRootField"))
            return edit(Kind::LogFolder, false, true, "");
        if (name == QLatin1String("sessionNameTextField"))
            return edit(Kind::SessionName, false, false, "editMode");
        if (name == QLatin1String("renameField"))
            return edit(Kind::DashboardName, false, false, "renameMode");
        if (name == QLatin1String("addNameField"))
            return edit(Kind::DashboardName, true, false, "addMode");
        if (name == QLatin1String("signalForm"))
            return edit(Kind::SignalList, false, false, "detailVisible");
        return std::nullopt;
    }

    // Open while the nearest of the editor and its holders that has the property says so.
    static bool isOpen(const Edit &edit)
    {
        if (edit.openWhile.isEmpty())
            return true;
        for (const QQuickItem *item = edit.editor; item; item = item->parentItem()) {
            const QVariant open = item->property(edit.openWhile.constData());
            if (open.isValid())
                return open.toBool();
        }
        return false;
    }

    // The texts of an editor's inputs, one a line.
    static QString textOf(const QQuickItem *editor)
    {
        if (!editor)
            return {};
        if (ControlFinder::kindOf(editor) == ControlFinder::Kind::TextInput)
            return editor->property("text").toString();
        QStringList texts;
        for (const QQuickItem *input : editor->findChildren<QQuickItem *>()) {
            if (ControlFinder::kindOf(input) == ControlFinder::Kind::TextInput)
                texts << input->property("text").toString();
        }
        return texts.join(QLatin1Char('\n'));
    }

    QList<Edit> m_pending;
    QList<Begun> m_begun; // in the action under way
    QList<Edit> m_endedInAction;
    QSet<const QQuickItem *> m_closed; // accepted or cancelled with a key in the action under way
    QSet<const QQuickItem *> m_typedInto; // pending editors the user typed into in the action under way
    QSet<const QQuickItem *> m_keysTo; // editors that had keys in the action under way
    QList<Opened> m_opened;
    FormScope::Input m_input;
};
