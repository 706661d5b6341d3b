C     An F77-style caller of cxfun: no module and no interface, the
C     arguments passed by address as Fortran 77 passes them. Compiled
C     with -fno-underscoring, CALL CXFUN_SQRT refers to the library's
C     own symbol cxfun_sqrt (gfortran would otherwise look for
C     cxfun_sqrt_, which the library does not define).
      PROGRAM F77STY
      DOUBLE PRECISION A, B, BASE, RE, IM
      A = -4.0D0
      B = 0.0D0
      CALL CXFUN_SQRT(A, B, RE, IM)
      IF (RE .NE. 0.0D0 .OR. IM .NE. 2.0D0) STOP 1
      A = 1000.0D0
      BASE = 10.0D0
      CALL CXFUN_LOG(A, B, BASE, RE, IM)
      IF (RE .NE. 3.0D0 .OR. IM .NE. 0.0D0) STOP 2
      PRINT '(A)', 'sqrt(-4) = 2i and log10(1000) = 3'
      END
