#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QMessageBox;
class QObject;
class QWidget;

namespace keldrin {

class LanguageFile;

// Translates a window by its components' names. The language file's section
// named like the window holds one key per component property:
//   <window>.Caption      the window's title
//   <name>.Caption        the text of a button, label, action or tab page, the
//                         title of a group box or menu
//   <name>.Hint           a tool tip
//   <name>.TextHint       the grey text of an empty edit field
//   <name>.Items.<n>      item n of a list or drop-down list whose items are
//                         fixed texts (marked with setTranslatable(list, true))
//   <name>.Columns.<n>    the header of column n of a tree or table
// Child windows (dialogs) are not part of their owner's section; its menus are.
//
// The designed text of every property is remembered on its component at the
// first translation, so a text missing from a language, or no language at
// all, brings the designed text back. A text the program changed since the
// last translation counts as the new designed text.
class WindowTranslator {
public:
    struct Text {
        QString key;  // "TrayIcon.Caption"
        QString designed;
    };

    // Marks a component: false for one whose texts the program sets at run
    // time or that shows data (left alone); true for a list whose items are
    // fixed texts (translated). Lists are left alone unless marked.
    static void setTranslatable(QObject* component, bool translatable);

    // The translatable texts of `window` (as designed), with their keys.
    static QList<Text> texts(QWidget* window);
    // Describes every component of `window` that has a translatable text but
    // no name (it cannot be translated): class and text.
    static QStringList unnamed(QWidget* window);

    // Gives every text of `window` its translation from `section` of `file`,
    // or its designed text where there is none (a null `file`: all designed).
    static void translate(QWidget* window, const LanguageFile* file, const QString& section);

    // A message box: its title and texts from the section "Messages" (keyed by
    // the designed text; an empty title becomes the caption of its kind,
    // "lng_MsgDlgWarning" ...), its standard buttons from "Strings"
    // ("lng_MsgBtnYes" ...).
    static void translateMessageBox(QMessageBox* box, const LanguageFile* file);
};

}  // namespace keldrin
