// File access by counted names: conversion to a path, directories made on the way, transfers
// moved in pieces, failures reported or returned as the caller chooses.
#pragma once
#include <cstdint>

char FileNameConv(char* buffer, const char* name, uint32_t length);
int32_t FileCreate(uint8_t stop, const char* name, uint32_t length);
int32_t FileDelete(uint8_t stop, const char* name, uint32_t length);
int32_t FileOpen(uint8_t stop, const char* name, uint32_t length, int32_t mode);
// FileOpen for reading, of a regular file only: anything else (a FIFO, a device, a directory)
// fails as reading it would, without waiting for a writer.
int32_t FileOpenRegular(uint8_t stop, const char* name, uint32_t length);
int32_t FileClose(int32_t handle);
int32_t FileRead(uint8_t stop, int32_t handle, void* buffer, uint32_t count);
int32_t FileWrite(uint8_t stop, int32_t handle, const void* buffer, uint32_t count);
int32_t FileSeek(uint8_t stop, int32_t handle, int32_t offset, int32_t mode);
int32_t FileSize(uint8_t stop, int32_t handle, uint32_t size);
int32_t FileRename(uint8_t stop, const char* oldName, uint32_t oldLength, const char* newName,
                   uint32_t newLength);
uint32_t FileLength(int32_t handle);

// The directories of a path, made as FileCreate makes them: 0 when the file itself may follow,
// 1 on failure, 2 when the name is a drive or ends with a separator (nothing more to make).
int32_t FileMakeDirs(uint8_t stop, const char* name, uint32_t length);

// 0 unless both names exist and are one file (the same device and inode, however spelt); then
// 1, or with the stop flag "FileCreate : Output is the input file". Names too long for a path
// are left to the routines that will refuse them.
int32_t FileDistinct(uint8_t stop, const char* in, uint32_t inLen, const char* out,
                     uint32_t outLen);

// Outputs that are written whole (the modes' outputs, a level's output, store files) are built
// under a temporary name beside the file and put in its place when closed, so that a run that
// a signal ends leaves the old file as it was. FileOutCreate stands for FileCreate, FileOutOpen
// for FileOpen with mode 2 and FileOutClose for FileClose, failing as they do. Files that cannot
// be replaced by a rename (devices, files with more than one name) are written in place.
int32_t FileOutCreate(uint8_t stop, const char* name, uint32_t length);
int32_t FileOutOpen(uint8_t stop, const char* name, uint32_t length);
int32_t FileOutClose(uint8_t stop, int32_t handle);
// At the end of the program: outputs still open go in place as far as they were written, as
// they would stand had they been written in place.
void FileOutEnd();
