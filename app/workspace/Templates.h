// The workspace's document templates, in the order of the Open Template menu, and the middle
// shortening of long names that the menu shows.
#pragma once

#include <vector>

#include "commands/menus/TemplatesMenu.h"

extern std::vector<template_record> template_vector;

// When length is above 17 and the name has more characters, keeps its first and last
// characters around "..." so that it has length characters; returns the name.
char* truncate_file_name(char* name, unsigned length);

// Start-up: the Open Template menu reads the list.
void install_workspace_templates();
