#pragma once

class QTextEdit;

// Server lines are shown as rich text, and rich text can name images,
// backgrounds and style sheets. The view passed through here gets a document
// that never loads any of them: no file, device or network is touched on
// behalf of the text, and a named image takes no room and shows nothing.
void refuseOutsideResources(QTextEdit* view);
