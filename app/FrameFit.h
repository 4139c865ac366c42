#pragma once

class CBenchView;
class QWidget;

// The frame around the form on the screen it opens on: the form shrunk to
// the screen's available area when it is larger, the frame centred there
// with its title bar kept on the screen.

// Fits the form to the available area of pFrame's screen (less the frame's
// margins and its menu bar), gives the menu bar the form's font when the
// form is shrunk, sizes the frame to the form and places it: centred before
// it is shown, afterwards only where it would leave the area.
void FitFrameToScreen(QWidget* pFrame, CBenchView& view);

// After the window manager has decorated the frame: fits and places it
// again when its frame does not lie inside the available area, or when the
// form was shrunk to fit a guessed frame. True when the frame's margins are
// known (the caller stops asking).
bool RefitDecoratedFrame(QWidget* pFrame, CBenchView& view);

// The form grew or shrank (a comparison began or ended): the frame takes its
// size where it stands, and is fitted to the screen again only when it no
// longer lies inside the available area.
void FollowFormSize(QWidget* pFrame, CBenchView& view);
