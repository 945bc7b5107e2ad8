/*
 * Defines the single workspace object that the header declares extern.
 */
#include "app/WorkspaceState.h"

WorkspaceState workspace;
