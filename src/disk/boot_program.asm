; The boot program of a disk formatted by Holmvale.
;
; The BIOS loads the boot sector at 0000:7C00 and jumps to it; the sector's
; first bytes jump here, to offset 36h, past the parameter block. This
; program:
;   - sets up a stack below its own load address;
;   - copies the BIOS diskette parameter table into the work area at 2Bh
;     (keeping the bytes the formatter set there: sectors per track and
;     head settle time) and points vector 1Eh at the copy;
;   - resets the drive;
;   - reads the first root directory sector, from the parameter block's
;     own fields;
;   - when the first two entries are IO.SYS and MSDOS.SYS, loads IO.SYS
;     (contiguous from the start of the data area, as DOS requires) to
;     0070:0000 and jumps to it with DL = boot drive, CH = media byte and
;     AX:BX = the first data sector;
;   - otherwise says so, waits for a key, puts back the vector it found and
;     restarts the boot through int 19h ("Disk Boot failure" when loading
;     IO.SYS fails).
;
; Assemble with: nasm -f bin -o boot_program.bin boot_program.asm
; The bytes go into the boot sector at 36h; they must stay within 456
; bytes (36h .. 1FDh), the rest zeros. kBootProgram in boot_program.cpp holds them, and a
; test checks that they are what this file assembles to.

        cpu 8086
        bits 16
        org 7C36h

; Fields of the boot sector (at 0000:7C00).
BytesPerSector  equ 7C0Bh
ReservedSectors equ 7C0Eh
NumberOfFats    equ 7C10h
RootEntries     equ 7C11h
MediaByte       equ 7C15h
SectorsPerFat   equ 7C16h
SectorsPerTrack equ 7C18h
NumberOfHeads   equ 7C1Ah
HiddenSectors   equ 7C1Ch
ParameterCopy   equ 7C2Bh        ; 11 bytes, 2Bh .. 35h

DisketteVector  equ 1Eh * 4      ; 0000:0078
DirBuffer       equ 0500h        ; the root sector is read here
LoadSegment     equ 0070h        ; IO.SYS goes to 0070:0000 (linear 700h)
MaxLoadSectors  equ (7C00h - 0700h) / 512

start:
        cli
        xor     ax, ax
        mov     ss, ax
        mov     sp, 7C00h
        mov     ds, ax
        mov     es, ax
        sti
        cld
        jmp     0:normalised     ; CS = 0 whatever the BIOS used
normalised:
        mov     [drive], dl

        ; Keep the vector the BIOS set, and copy its table.
        mov     si, [DisketteVector]
        mov     [oldVector], si
        mov     ax, [DisketteVector + 2]
        mov     [oldVector + 2], ax
        mov     di, ParameterCopy
        mov     cx, 11
        push    ds
        mov     ds, ax
copyTable:
        lodsb
        cmp     byte [es:di], 0
        jne     keepOwn
        mov     [es:di], al
keepOwn:
        inc     di
        loop    copyTable
        pop     ds
        cli
        mov     word [DisketteVector], ParameterCopy
        mov     [DisketteVector + 2], ds
        sti

        call    resetDrive

        ; rootStart = hidden + reserved + FATs × sectors per FAT
        mov     al, [NumberOfFats]
        cbw
        mul     word [SectorsPerFat]
        add     ax, [HiddenSectors]
        add     ax, [ReservedSectors]
        mov     bx, ax
        ; dataStart = rootStart + (root entries × 32 + 511) / 512
        mov     ax, [RootEntries]
        mov     cl, 5
        shl     ax, cl
        add     ax, 511
        mov     cl, 9
        shr     ax, cl
        add     ax, bx
        mov     [dataStart], ax

        ; The first root directory sector.
        xchg    ax, bx
        mov     bx, DirBuffer
        call    readSector
        jc      nonSystem
        mov     si, bx
        mov     di, ioName
        mov     cx, 11
        repe    cmpsb
        jne     nonSystem
        add     si, 32 - 11
        mov     cl, 11
        repe    cmpsb
        jne     nonSystem

        ; IO.SYS: (size + 512) / 512 sectors, at most what fits below this
        ; program (and at least one, for an empty file).
        mov     ax, MaxLoadSectors
        cmp     word [DirBuffer + 1Eh], 0
        jne     haveCount
        mov     dx, [DirBuffer + 1Ch]
        add     dx, 512
        rcr     dx, 1
        mov     cl, 8
        shr     dx, cl
        cmp     dx, ax
        jae     haveCount
        xchg    ax, dx
haveCount:
        mov     [loadCount], ax
        mov     ax, LoadSegment
        mov     es, ax
        xor     bx, bx
        mov     ax, [dataStart]
loadNext:
        call    readSector
        jc      bootFailure
        inc     ax
        add     bx, 512
        dec     word [loadCount]
        jnz     loadNext

        mov     dl, [drive]
        mov     ch, [MediaByte]
        mov     bx, [dataStart]
        xor     ax, ax
        jmp     LoadSegment:0

nonSystem:
        mov     si, nonSystemText
        jmp     complain
bootFailure:
        mov     si, bootFailureText
complain:
        call    print
        xor     ah, ah
        int     16h              ; wait for a key
        xor     ax, ax
        mov     ds, ax
        les     si, [oldVector]
        cli
        mov     [DisketteVector], si
        mov     [DisketteVector + 2], es
        sti
        int     19h              ; boot again

; Reads logical sector AX into ES:BX; carry set when three attempts with
; a reset between them failed. Keeps AX, BX and ES; changes CX, DX, DI.
readSector:
        mov     di, 3
tryRead:
        push    ax
        xor     dx, dx
        div     word [SectorsPerTrack]
        inc     dl
        mov     cl, dl           ; sector
        xor     dx, dx
        div     word [NumberOfHeads]
        mov     ch, al           ; cylinder
        mov     dh, dl           ; head
        mov     dl, [drive]
        mov     ax, 0201h
        int     13h
        jnc     readDone
        call    resetDrive
        pop     ax
        dec     di
        jnz     tryRead
        stc
        ret
readDone:
        pop     ax
        ret

; Changes AX and DL.
resetDrive:
        xor     ax, ax
        mov     dl, [drive]
        int     13h
        ret

; Writes the zero-terminated text at DS:SI through the BIOS teletype.
print:
        lodsb
        or      al, al
        jz      printed
        mov     ah, 0Eh
        mov     bx, 7
        int     10h
        jmp     print
printed:
        ret

ioName          db "IO      SYS"
msdosName       db "MSDOS   SYS"
nonSystemText   db 13, 10, "Non-System disk or disk error", 13, 10
                db "Replace and strike any key when ready", 13, 10, 0
bootFailureText db 13, 10, "Disk Boot failure", 13, 10, 0

; Variables, kept in the loaded sector itself.
drive           db 0
oldVector       dw 0, 0
dataStart       dw 0
loadCount       dw 0

; Zeros up to the signature; nasm refuses a negative count, so a program
; longer than 456 bytes does not assemble.
        times 456 - ($ - start) db 0
