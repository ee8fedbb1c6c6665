// File access by counted names: conversion to a path, directories made on the way, transfers
// moved in pieces, failures reported or returned as the caller chooses.
#pragma once
#include <cstdint>

char FileNameConv(char* buffer, const char* name, uint32_t length);
int32_t FileCreate(uint8_t stop, const char* name, uint32_t length);
int32_t FileDelete(uint8_t stop, const char* name, uint32_t length);
int32_t FileOpen(uint8_t stop, const char* name, uint32_t length, int32_t mode);
int32_t FileClose(int32_t handle);
int32_t FileRead(uint8_t stop, int32_t handle, void* buffer, uint32_t count);
int32_t FileWrite(uint8_t stop, int32_t handle, const void* buffer, uint32_t count);
int32_t FileSeek(uint8_t stop, int32_t handle, int32_t offset, int32_t mode);
int32_t FileSize(uint8_t stop, int32_t handle, uint32_t size);
int32_t FileRename(uint8_t stop, const char* oldName, uint32_t oldLength, const char* newName,
                   uint32_t newLength);
uint32_t FileLength(int32_t handle);
