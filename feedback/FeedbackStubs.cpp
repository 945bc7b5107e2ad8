// Placeholders until the feedback dialog and the About box land. Deleted by them.
#include "feedback/AboutBox.h"
#include "feedback/FeedbackDialog.h"

void showFeedbackDialog() {}
void showAboutBox() {}
