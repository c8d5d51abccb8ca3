#include "terminal/outsideresources.h"

#include <QAbstractTextDocumentLayout>
#include <QByteArray>
#include <QObject>
#include <QSizeF>
#include <QTextDocument>
#include <QTextEdit>
#include <QVariant>

namespace {

// Backgrounds and style sheets are asked for while a line is parsed. The
// toolkit's own loader reads any file named there; an empty resource is an
// answer it takes as found, so nothing is read and nothing is drawn.
class InertDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return QByteArray(); }
};

// Stands in for the toolkit's image handler, which, for an image it cannot
// decode from what the document gives it, opens the named file itself on
// every layout and paint: a FIFO there would block the window for good.
class AbsentImage : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {}; }
    void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

} // namespace

void refuseOutsideResources(QTextEdit* view)
{
    auto* document = new InertDocument(view);
    view->setDocument(document);
    document->documentLayout()->registerHandler(QTextFormat::ImageObject, new AbsentImage(document));
}

#include "outsideresources.moc"
