// The workspace's document templates, in the order of the Open Template menu, and the middle
// shortening of long names that the menu shows.
#pragma once

#include <string>
#include <vector>

#include "commands/menus/TemplatesMenu.h"

extern std::vector<template_record> template_vector;

// The folder of the shipped templates (in the installation folder) and the workspace's own.
std::string ApplicationTemplatesFolder();
std::string WorkspaceTemplatesFolder();
// Lists the native documents (".rif" or ".riff", any case) of both folders, subfolders not
// searched, sorted by their names without that extension; one in both folders is listed twice.
void rebuild_template_vector();

// When length is above 17 and the name has more characters, keeps its first and last
// characters around "..." so that it has length characters; returns the name.
char* truncate_file_name(char* name, unsigned length);

// Start-up: the Open Template menu reads the list.
void install_workspace_templates();
