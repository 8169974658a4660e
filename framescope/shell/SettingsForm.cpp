/*
 * Turns a table of FormGroup records into live widgets: one group box per group, one horizontal
 * line per row, one widget or stretch per item. The object names from the table are what a caller
 * uses to find the widgets afterwards. Values and combo box entries are not set here; the caller
 * fills them in once the form is built.
 */
#include "SettingsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

void buildFormGroups(QWidget* form, QVBoxLayout* column, const std::vector<FormGroup>& groups,
                     const std::function<QString(const char*)>& translate) {
  for (const FormGroup& g : groups) {
    auto* box = new QGroupBox(translate(g.title), form);
    box->setObjectName(QLatin1String(g.name));
    auto* rows = new QVBoxLayout(box);
    for (const auto& row : g.rows) {
      auto* line = new QHBoxLayout;
      bool stretches = true;
      for (const FormItem& it : row) {
        // The text pointer must not be null, since its first character is read here; an empty text
        // skips the translation.
        const QString kind = QLatin1String(it.kind), text = *it.text ? translate(it.text) : QString();
        QWidget* w = nullptr;
        // A gap is a stretch and has no widget, so it must leave the loop before the naming and
        // sizing below.
        if (kind == QLatin1String("gap")) {
          line->addStretch();
          continue;
        }
        if (kind == QLatin1String("label")) {
          auto* l = new QLabel(text, box);
          l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
          w = l;
        } else if (kind == QLatin1String("check")) {
          w = new QCheckBox(text, box);
        } else if (kind == QLatin1String("radio")) {
          w = new QRadioButton(text, box);
        } else if (kind == QLatin1String("spin")) {
          auto* s = new QSpinBox(box);
          s->setRange(static_cast<int>(it.min), static_cast<int>(it.max));
          w = s;
        } else if (kind == QLatin1String("dspin")) {
          auto* s = new QDoubleSpinBox(box);
          // Without decimals this is a whole-number box whose range may exceed that of int.
          s->setDecimals(0);
          s->setRange(it.min, it.max);
          w = s;
        } else if (kind == QLatin1String("folder")) {
          auto* l = new QLineEdit(box);
          l->setReadOnly(true);
          w = l;
          stretches = false;  // the line takes the rest of the row
        } else {
          // A kind that matches none of the names above also becomes a combo box.
          w = new QComboBox(box);
        }
        w->setObjectName(QLatin1String(it.name));
        // At least the given width, and never less than the text or the
        // entries need (a combo box's entries come later).
        if (it.width) {
          w->setMinimumWidth(it.width);
          // Fixed stops the layout from widening the widget with the dialog; its vertical
          // behaviour is kept.
          w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
        }
        line->addWidget(w);
      }
      if (stretches) line->addStretch();
      rows->addLayout(line);
    }
    column->addWidget(box);
  }
}
