#pragma once

#include <QDialog>

namespace keldrin::config {

// A dialog of a fixed size that is never smaller than its contents: at each
// showing, and when its texts or the skin change, its size becomes the
// designed size or, where a translation or a skin needs more room, its
// contents' size.
class FittedDialog : public QDialog {
public:
    FittedDialog(QSize designed, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QSize designed_;
};

}  // namespace keldrin::config
