#include "window_sourceedit.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace {

const QColor kMarkColor(220, 40, 40);
const QColor kLineBackground(200, 220, 255);

class MarginArea : public QWidget {
public:
    explicit MarginArea(SourceEdit* edit) : QWidget(edit), edit(edit) { setObjectName(QStringLiteral("LineNumbers")); }

protected:
    void paintEvent(QPaintEvent* event) override { edit->PaintMargin(event); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString tip = edit->MarkTip(edit->LineAt(help->pos().y()));
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            const int line = edit->LineAt(static_cast<QMouseEvent*>(event)->pos().y());
            if (line > 0)
                edit->GoToLine(line);
            return true;
        }
        return QWidget::event(event);
    }

private:
    SourceEdit* edit;
};

}  // namespace

SourceEdit::SourceEdit(QWidget* parent) : QTextEdit(parent), margin_(new MarginArea(this))
{
    connect(document(), &QTextDocument::blockCountChanged, this, &SourceEdit::UpdateMargin);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, margin_, qOverload<>(&QWidget::update));
    connect(this, &QTextEdit::textChanged, margin_, qOverload<>(&QWidget::update));
    connect(this, &QTextEdit::cursorPositionChanged, margin_, qOverload<>(&QWidget::update));
    UpdateMargin();
}

int SourceEdit::MarginWidth() const
{
    const int digits = QString::number(std::max(1, document()->blockCount())).size();
    const int mark = fontMetrics().height();
    return mark + 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

void SourceEdit::UpdateMargin()
{
    setViewportMargins(MarginWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    margin_->setGeometry(area.left(), area.top(), MarginWidth(), area.height());
    margin_->update();
}

void SourceEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    UpdateMargin();
}

void SourceEdit::CentreCursor()
{
    // Not the last, half-cut row ensureCursorVisible gives: the line with room above and below.
    ensureCursorVisible();
    centreOnShow_ = !isVisible();
    if (centreOnShow_)
        return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + cursorRect().center().y() - viewport()->height() / 2);
}

void SourceEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    // Qt's wave follows the font's underline thickness and looks straight at 9 points: the
    // marked lines get a wave of their own, a few pixels high whatever the font and scale.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(kMarkColor);
    pen.setWidthF(1.2);
    painter.setPen(pen);
    const double amplitude = std::max(1.5, fontMetrics().height() / 9.0);
    const double period = amplitude * 4;
    for (const ExtraSelection& selection : extraSelections()) {
        if (selection.format.underlineStyle() != QTextCharFormat::WaveUnderline || !selection.cursor.hasSelection())
            continue;
        QTextCursor from(document());
        from.setPosition(selection.cursor.selectionStart());
        QTextCursor to(document());
        to.setPosition(selection.cursor.selectionEnd());
        const QRect start = cursorRect(from);
        const QRect end = cursorRect(to);
        if (start.top() != end.top() || !event->rect().intersects(QRect(start.topLeft(), end.bottomRight())))
            continue;  // a wrapped line keeps Qt's own underline
        const double base = start.bottom() - amplitude;
        QPainterPath wave(QPointF(start.left(), base));
        for (double x = start.left(); x < end.right(); x += period / 2)
            wave.quadTo(QPointF(x + period / 4,
                                base + (std::fmod(x - start.left(), period) < period / 2 ? -amplitude : amplitude)),
                        QPointF(std::min<double>(x + period / 2, end.right()), base));
        painter.drawPath(wave);
    }
}

void SourceEdit::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    // Once the window has its size (it may be fitted to the screen as it shows).
    if (centreOnShow_)
        QTimer::singleShot(0, this, [this] {
            if (centreOnShow_)
                CentreCursor();
        });
}

int SourceEdit::LineAt(int y) const
{
    const QTextCursor cursor = cursorForPosition(QPoint(0, y));
    const QRectF rect = document()->documentLayout()->blockBoundingRect(cursor.block());
    const int top = int(rect.top()) - verticalScrollBar()->value();
    return y >= top && y < top + int(rect.height()) ? cursor.blockNumber() + 1 : 0;
}

void SourceEdit::PaintMargin(QPaintEvent* event)
{
    QPainter painter(margin_);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setFont(font());
    const int offset = verticalScrollBar()->value();
    const int markSize = fontMetrics().height() * 2 / 3;
    for (QTextBlock block = cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        const int top = int(rect.top()) - offset;
        if (top > event->rect().bottom())
            break;
        const int line = block.blockNumber() + 1;
        const int height = fontMetrics().height();
        if (marks_.contains(line)) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(kMarkColor);
            painter.drawEllipse(QRectF(3, top + (height - markSize) / 2.0, markSize, markSize));
        }
        painter.setPen(line == CurrentLine() ? palette().color(QPalette::WindowText) : QColor(128, 128, 128));
        painter.drawText(QRect(0, top, margin_->width() - 4, height), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(line));
    }
}

QColor SourceEdit::MarkColor()
{
    return kMarkColor;
}

void SourceEdit::SetMarks(const QMap<int, QStringList>& marks)
{
    marks_ = marks;
    UpdateExtraSelections();
    margin_->update();
}

void SourceEdit::SetLineBackground(int line)
{
    backgroundLine_ = line;
    UpdateExtraSelections();
}

void SourceEdit::UpdateExtraSelections()
{
    QList<ExtraSelection> selections;
    const QTextBlock background = document()->findBlockByNumber(backgroundLine_ - 1);
    if (backgroundLine_ > 0 && background.isValid()) {
        ExtraSelection selection;
        selection.cursor = QTextCursor(background);
        selection.format.setBackground(kLineBackground);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(selection);
    }
    // The cursors follow edits, so an underline stays on its line's text until the next result.
    for (auto mark = marks_.cbegin(); mark != marks_.cend(); ++mark) {
        const QTextBlock block = document()->findBlockByNumber(mark.key() - 1);
        if (!block.isValid())
            continue;
        // From the first character that is not a blank: the indentation is not the fault.
        const QString text = block.text();
        int first = 0;
        while (first < text.size() && text[first].isSpace())
            ++first;
        ExtraSelection selection;
        selection.cursor = QTextCursor(block);
        selection.cursor.setPosition(block.position() + first);
        selection.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        selection.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        selection.format.setUnderlineColor(kMarkColor);
        selections.append(selection);
    }
    setExtraSelections(selections);
}

int SourceEdit::NextMark(bool forward) const
{
    if (marks_.isEmpty())
        return 0;
    const int current = CurrentLine();
    if (forward) {
        auto next = marks_.upperBound(current);
        return next != marks_.end() ? next.key() : marks_.firstKey();
    }
    auto at = marks_.lowerBound(current);
    return at != marks_.begin() ? std::prev(at).key() : marks_.lastKey();
}

void SourceEdit::GoToLine(int line)
{
    const QTextBlock block = document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return;
    setTextCursor(QTextCursor(block));
    CentreCursor();
    margin_->update();
}
