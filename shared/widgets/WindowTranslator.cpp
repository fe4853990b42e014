/*
 * Builds one Slot per translatable text property of a window and gives each slot its text from the
 * language file or its remembered designed text. A slot is a getter/setter pair over a component
 * of the window. SlotCollector walks the children recursively, skipping other windows, Qt-internal
 * children and components marked false, and chooses which properties to collect by widget class.
 * texts(), unnamed() and translate() each rebuild the slot list from scratch. Designed and
 * last-applied texts are kept as dynamic properties on each slot's owner, which is how a text the
 * program changed is told apart from an earlier translation.
 */
#include "shared/widgets/WindowTranslator.h"

#include "shared/language/LanguageFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace keldrin {

namespace {

// This is a dynamic property set by setTranslatable. marking() reads it back as an invalid
// QVariant when it was never set, or as true or false.
constexpr const char* kTranslatableProperty = "keldrinTranslatable";

// One translatable property of one component.
struct Slot {
    QObject* owner;  // where the designed text is remembered
    QString component;  // empty: the component has no name
    QString property;  // "Caption", "Hint", "Items.2", ...
    std::function<QString()> get;
    std::function<void(const QString&)> set;
    // A text every window shares (a standard button): its section and key.
    QString sharedSection = {};
    QString sharedKey = {};

    // Builds the lookup key within the window's section. For example, component "colors" and
    // property "Items.2" give "colors.Items.2".
    QString key() const { return component + QLatin1Char('.') + property; }
};

// The identifier of a standard button's text in the section "Strings" (the
// two toolkits number their standard buttons alike); empty for other buttons.
QString standardButtonIdentifier(int button)
{
    // NoButton, and any button not listed here, gives an empty string, which every caller treats
    // as "not a standard button".
    switch (button) {
    case QMessageBox::Yes:
        return QStringLiteral("lng_MsgBtnYes");
    case QMessageBox::No:
        return QStringLiteral("lng_MsgBtnNo");
    case QMessageBox::Ok:
        return QStringLiteral("lng_MsgBtnOK");
    case QMessageBox::Cancel:
        return QStringLiteral("lng_MsgBtnCancel");
    case QMessageBox::Abort:
        return QStringLiteral("lng_MsgBtnAbort");
    case QMessageBox::Retry:
        return QStringLiteral("lng_MsgBtnRetry");
    case QMessageBox::Ignore:
        return QStringLiteral("lng_MsgBtnIgnore");
    case QMessageBox::YesToAll:
        return QStringLiteral("lng_MsgBtnYesToAll");
    case QMessageBox::NoToAll:
        return QStringLiteral("lng_MsgBtnNoToAll");
    case QMessageBox::Help:
        return QStringLiteral("lng_MsgBtnHelp");
    case QMessageBox::Close:
        return QStringLiteral("lng_MsgBtnClose");
    default:
        return QString();
    }
}

// For example, "designed" and "Items.2" give "keldrin_designed_Items.2". Including the property
// name keeps the memories of several properties on one owner apart.
QByteArray memoryName(const char* what, const QString& property)
{
    return QByteArray("keldrin_") + what + '_' + property.toUtf8();
}

// The designed text of a slot, remembered at its first use. A text changed by
// the program since the last translation is the new designed text.
QString designedText(const Slot& slot)
{
    const QByteArray designedName = memoryName("designed", slot.property);
    const QByteArray appliedName = memoryName("applied", slot.property);
    const QVariant designed = slot.owner->property(designedName.constData());
    const QVariant applied = slot.owner->property(appliedName.constData());
    const QString current = slot.get();
    // The remembered design is trusted only while the component still shows exactly the last
    // applied text. With no memory yet, or any other current text, the current text becomes both
    // the designed and the applied text. Example: designed "Open", applied "Öffnen", current
    // "Öffnen" returns "Open"; current "Open all" returns and stores "Open all".
    if (designed.isValid() && applied.isValid() && current == applied.toString())
        return designed.toString();
    slot.owner->setProperty(designedName.constData(), current);
    slot.owner->setProperty(appliedName.constData(), current);
    return current;
}

void apply(const Slot& slot, const QString& text)
{
    slot.set(text);
    // Applied is read back through get rather than taken from the argument. That way it always
    // equals what designedText will compare against next time, even if the setter stores something
    // different.
    slot.owner->setProperty(memoryName("applied", slot.property).constData(), slot.get());
}

bool hasMemory(const QObject* owner, const QString& property)
{
    // Only the designed memory is checked, because designedText always writes both memories
    // together.
    return owner->property(memoryName("designed", property).constData()).isValid();
}

// Internal parts of Qt's own widgets (scroll buttons, the line edit of a spin
// box, ...) carry names of this form, or none and no text.
bool isInternal(const QObject* object)
{
    // Only the name prefix decides this, so an unnamed child is not treated as internal here.
    const QString name = object->objectName();
    return name.startsWith(QLatin1String("qt_")) || name.startsWith(QLatin1String("_q_"));
}

QVariant marking(const QObject* object)
{
    return object->property(kTranslatableProperty);
}

class SlotCollector {
public:
    // Slots are added in visiting order: the window's title first, then the children depth-first.
    std::vector<Slot> textSlots;

    void collect(QWidget* window)
    {
        addText(
            window, window->objectName(), QStringLiteral("Caption"), [window] { return window->windowTitle(); },
            [window](const QString& text) { window->setWindowTitle(text); });
        walk(window);
    }

private:
    void addText(QObject* owner, const QString& component, const QString& property, std::function<QString()> get,
                 std::function<void(const QString&)> set)
    {
        // A property that is empty now and was never remembered gets no slot, so empty tool tips
        // produce no keys. Once a property has been remembered, it keeps its slot even after being
        // emptied, so its designed text can come back.
        if (get().isEmpty() && !hasMemory(owner, property))
            return;
        textSlots.push_back({owner, component, property, std::move(get), std::move(set)});
    }

    void walk(QObject* parent)
    {
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // A child window is translated by its own section; a menu belongs
            // to the window it drops from.
            if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget))
                continue;
            // An internal child or one marked false gets no slots of its own, but its children are
            // still walked. The marking therefore covers one component, not its subtree.
            if (!isInternal(child) && marking(child) != QVariant(false))
                visit(child);
            walk(child);
        }
    }

    void visit(QObject* object)
    {
        const QString name = object->objectName();
        if (auto* action = qobject_cast<QAction*>(object)) {
            // A separator, or an action that opens a submenu, gets no caption slot. Every action
            // returns before the Hint slot below.
            if (!action->isSeparator() && !action->menu())
                addText(
                    action, name, QStringLiteral("Caption"), [action] { return action->text(); },
                    [action](const QString& text) { action->setText(text); });
            return;
        }
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget)
            return;
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            addText(
                menu, name, QStringLiteral("Caption"), [menu] { return menu->title(); },
                [menu](const QString& text) { menu->setTitle(text); });
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            visitButton(button);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label showing a pixmap gets only the Hint slot below.
            if (label->pixmap().isNull())
                addText(
                    label, name, QStringLiteral("Caption"), [label] { return label->text(); },
                    [label](const QString& text) { label->setText(text); });
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            addText(
                group, name, QStringLiteral("Caption"), [group] { return group->title(); },
                [group](const QString& text) { group->setTitle(text); });
        } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int index = 0; index < tabs->count(); ++index) {
                QWidget* page = tabs->widget(index);
                // The page is keyed by its own name, and its index is looked up on every get and
                // set, so the slot stays correct if the tabs are reordered.
                addText(
                    page, page->objectName(), QStringLiteral("Caption"),
                    [tabs, page] { return tabs->tabText(tabs->indexOf(page)); },
                    [tabs, page](const QString& text) { tabs->setTabText(tabs->indexOf(page), text); });
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            addText(
                edit, name, QStringLiteral("TextHint"), [edit] { return edit->placeholderText(); },
                [edit](const QString& text) { edit->setPlaceholderText(text); });
        } else {
            // Any other widget is tried as a list, tree or table. Every widget that reaches the
            // end of visit, menus and buttons included, also gets a Hint slot.
            visitItems(widget, name);
        }
        addText(
            widget, name, QStringLiteral("Hint"), [widget] { return widget->toolTip(); },
            [widget](const QString& text) { widget->setToolTip(text); });
    }

    void visitButton(QAbstractButton* button)
    {
        auto get = [button] { return button->text(); };
        auto set = [button](const QString& text) { button->setText(text); };
        // The standard buttons of a button box take the language's strings,
        // as those of a message box do.
        if (auto* box = qobject_cast<QDialogButtonBox*>(button->parentWidget())) {
            // A custom button gives NoButton, and so an empty identifier; it then falls through to
            // an ordinary Caption slot under its own name.
            const QString identifier = standardButtonIdentifier(box->standardButton(button));
            if (!identifier.isEmpty()) {
                // The component "Strings" is only there so that it is non-empty: translate() does
                // not skip the slot, and texts() leaves it out because sharedSection is set.
                textSlots.push_back({button, QStringLiteral("Strings"), QStringLiteral("Caption"), std::move(get),
                                     std::move(set), LanguageFile::kStringsSection, identifier});
                return;
            }
        }
        addText(button, button->objectName(), QStringLiteral("Caption"), std::move(get), std::move(set));
    }

    void visitItems(QWidget* widget, const QString& name)
    {
        const auto item = [](int index) { return QStringLiteral("Items.%1").arg(index); };
        const auto column = [](int index) { return QStringLiteral("Columns.%1").arg(index); };
        // Combo boxes and list widgets need an explicit true marking. Tree and table headers are
        // taken unless they are marked false, and walk has already filtered those out.
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && marking(combo) == QVariant(true)) {
            for (int i = 0; i < combo->count(); ++i)
                addText(
                    combo, name, item(i), [combo, i] { return combo->itemText(i); },
                    [combo, i](const QString& text) { combo->setItemText(i, text); });
        } else if (auto* list = qobject_cast<QListWidget*>(widget); list && marking(list) == QVariant(true)) {
            for (int i = 0; i < list->count(); ++i)
                addText(
                    list, name, item(i), [list, i] { return list->item(i)->text(); },
                    [list, i](const QString& text) { list->item(i)->setText(text); });
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            for (int i = 0; i < tree->columnCount(); ++i)
                addText(
                    tree, name, column(i), [tree, i] { return tree->headerItem()->text(i); },
                    [tree, i](const QString& text) { tree->headerItem()->setText(i, text); });
        } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            for (int i = 0; i < table->columnCount(); ++i) {
                // A column without a header item gets no slot, because its getter and setter would
                // dereference the missing item.
                if (!table->horizontalHeaderItem(i))
                    continue;
                addText(
                    table, name, column(i), [table, i] { return table->horizontalHeaderItem(i)->text(); },
                    [table, i](const QString& text) { table->horizontalHeaderItem(i)->setText(text); });
            }
        }
    }
};

// A new collector is used on every call. The slots hold raw widget pointers, so a list is only
// meaningful until the window's component tree changes.
std::vector<Slot> slotsOf(QWidget* window)
{
    SlotCollector collector;
    collector.collect(window);
    return std::move(collector.textSlots);
}

QString lookUp(const LanguageFile* file, const QString& section, const QString& key, const QString& designed)
{
    // A null file, or a key the file lacks, yields the designed text. Translating with no language
    // therefore restores the design.
    return file ? file->text(section, key).value_or(designed) : designed;
}

}  // namespace

void WindowTranslator::setTranslatable(QObject* component, bool translatable)
{
    // The marking lives on the component itself, and walk and visitItems read it again on every
    // collection.
    component->setProperty(kTranslatableProperty, translatable);
}

QList<WindowTranslator::Text> WindowTranslator::texts(QWidget* window)
{
    QList<Text> texts;
    for (const Slot& slot : slotsOf(window)) {
        // Only slots that are named and not shared are listed. Unnamed slots have no usable key,
        // and standard buttons take their texts from the shared Strings section.
        if (!slot.component.isEmpty() && slot.sharedSection.isEmpty())
            texts.append({slot.key(), designedText(slot)});
    }
    return texts;
}

QStringList WindowTranslator::unnamed(QWidget* window)
{
    QStringList found;
    for (const Slot& slot : slotsOf(window)) {
        // Each entry gives the class name and the current text, for example QLabel "Name:".
        // Nothing is remembered on the component here.
        if (slot.component.isEmpty())
            found << QStringLiteral("%1 \"%2\"")
                         .arg(QString::fromLatin1(slot.owner->metaObject()->className()), slot.get());
    }
    return found;
}

void WindowTranslator::translate(QWidget* window, const LanguageFile* file, const QString& section)
{
    for (const Slot& slot : slotsOf(window)) {
        // designedText is never called for an unnamed slot, so no memory is stored on its owner.
        if (slot.component.isEmpty())
            continue;
        const QString designed = designedText(slot);
        // Standard buttons of a button box are looked up by their shared identifier in Strings,
        // not under the window's own section.
        if (slot.sharedSection.isEmpty())
            apply(slot, lookUp(file, section, slot.key(), designed));
        else
            apply(slot, lookUp(file, slot.sharedSection, slot.sharedKey, designed));
    }
}

void WindowTranslator::translateMessageBox(QMessageBox* box, const LanguageFile* file)
{
    const QString messages = LanguageFile::kMessagesSection;
    // Any icon other than the three listed, including NoIcon and Information, gets the information
    // caption.
    const auto kindCaption = [box] {
        switch (box->icon()) {
        case QMessageBox::Warning:
            return QStringLiteral("lng_MsgDlgWarning");
        case QMessageBox::Critical:
            return QStringLiteral("lng_MsgDlgError");
        case QMessageBox::Question:
            return QStringLiteral("lng_MsgDlgConfirm");
        default:
            return QStringLiteral("lng_MsgDlgInformation");
        }
    };
    const Slot title{box, QString(), QStringLiteral("Title"), [box] { return box->windowTitle(); },
                     [box](const QString& text) { box->setWindowTitle(text); }};
    const QString designedTitle = designedText(title);
    // An empty designed title takes the caption for the box's kind from Strings, while a title
    // that is set is itself the key into Messages. Example: the first run stores designed "" and
    // applied "Warning". A second run sees the current "Warning" equal to applied, gets "" back,
    // and picks the caption again.
    if (designedTitle.isEmpty())
        apply(title, lookUp(file, LanguageFile::kStringsSection, kindCaption(), designedTitle));
    else
        apply(title, lookUp(file, messages, designedTitle, designedTitle));
    const Slot texts[] = {
        {box, QString(), QStringLiteral("Text"), [box] { return box->text(); },
         [box](const QString& text) { box->setText(text); }},
        {box, QString(), QStringLiteral("InformativeText"), [box] { return box->informativeText(); },
         [box](const QString& text) { box->setInformativeText(text); }},
    };
    for (const Slot& slot : texts) {
        const QString designed = designedText(slot);
        // Empty texts are left untouched rather than being used as a message key.
        if (!designed.isEmpty())
            apply(slot, lookUp(file, messages, designed, designed));
    }
    for (QAbstractButton* button : box->buttons()) {
        const QString identifier = standardButtonIdentifier(box->standardButton(button));
        // Buttons added with custom roles or texts are skipped.
        if (identifier.isEmpty())
            continue;
        const Slot slot{button, QString(), QStringLiteral("Caption"), [button] { return button->text(); },
                        [button](const QString& text) { button->setText(text); }};
        // designedText remembers each button's own text, so translating again with a null file
        // puts back the text the box gave it.
        apply(slot, lookUp(file, LanguageFile::kStringsSection, identifier, designedText(slot)));
    }
}

}  // namespace keldrin
