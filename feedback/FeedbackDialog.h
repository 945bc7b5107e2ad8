#pragma once

// Opens the modal feedback dialog and returns when it has closed.
void showFeedbackDialog();
