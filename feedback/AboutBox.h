#pragma once

// Opens the modal About box and returns when it has closed.
void showAboutBox();
